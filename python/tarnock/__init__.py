"""Tarnock: RTF documents to HTML and plain text.

Four converters: ``convert`` (the component converter: 8-bit HTML 4, exactly
the bytes the ``tarnock`` tool writes with ``--component``), ``to_html5``
(the HTML5 converter: a safe, semantic UTF-8 page), ``to_text`` (the text
a reader sees, as ``tarnock --to text`` writes it) and ``to_markdown``
(Markdown with GitHub's tables). All take the document as
``bytes`` or any C-contiguous buffer, or as ``str``; the ``*_file``
functions read a path and can write the result to a path atomically, as the
tool does.

    import tarnock
    page = tarnock.to_html5(open("letter.rtf", "rb").read())
    tarnock.to_html5_file("letter.rtf", "letter.html")
"""
import os
import tempfile

from . import _tarnock
from ._tarnock import DEFAULT_OPTIONS, HAVE_HTML5, HAVE_MARKDOWN, HAVE_TEXT, OPTIONS, Error, __version__

__all__ = [
    "Error", "convert", "convert_file", "DEFAULT_OPTIONS", "OPTIONS", "HAVE_HTML5", "HAVE_TEXT", "HAVE_MARKDOWN",
    "__version__",
]
if HAVE_HTML5:
    __all__ += ["to_html5", "to_html5_file"]
if HAVE_TEXT:
    __all__ += ["to_text", "to_text_file"]
if HAVE_MARKDOWN:
    __all__ += ["to_markdown", "to_markdown_file"]


def _document(rtf):
    """The document's bytes: a str's characters are the document's characters.

    RTF is a 7-bit format with 8-bit bytes in it, so characters up to U+00FF
    are those bytes; a character beyond that (text pasted into a memo field,
    say) is written as the RTF escape that stands for it, \\uN?.
    """
    if not isinstance(rtf, str):
        return rtf
    try:
        return rtf.encode("latin-1")
    except UnicodeEncodeError:
        pass
    out = []
    for c in rtf:
        n = ord(c)
        if n < 0x100:
            out.append(c)
        else:
            for unit in ([n] if n < 0x10000 else [0xD800 + ((n - 0x10000) >> 10), 0xDC00 + ((n - 0x10000) & 0x3FF)]):
                out.append("\\u%d?" % (unit - 0x10000 if unit >= 0x8000 else unit))
    return "".join(out).encode("latin-1")


def _with_document(args, settings):
    """The call's arguments with its document (first positional, or rtf=)
    as bytes; everything else is checked by the extension."""
    if args:
        return (_document(args[0]),) + tuple(args[1:])
    if "rtf" in settings:
        settings["rtf"] = _document(settings["rtf"])
    return args


def _read(path):
    with open(os.fspath(path), "rb") as f:
        return f.read()


def _write_atomically(path, data):
    """Writes data to path through a temporary file in the same folder and a
    rename, so the path holds either its old content or the whole new one."""
    path = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".tarnock-", suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def convert(*args, **settings):
    """convert(rtf, *, options=None, title='', template='', default_font='',
    default_size=10, tab_width=0, body_options=[], head_tags=[], replace={},
    meta_author='', meta_content_type=..., meta_description='',
    meta_generator='', meta_keywords='') -> bytes

    Converts a document with the component converter. The result is the bytes
    the tarnock tool writes with --component: 8-bit HTML, every line ending in
    CR LF. rtf: bytes, a C-contiguous buffer, or str. options: option names as
    the tool's -O takes them (None: the tool's default set, DEFAULT_OPTIONS).
    Raises tarnock.Error when the conversion fails, TypeError or ValueError
    for a wrong argument.
    """
    return _tarnock.convert(*_with_document(args, settings), **settings)


def convert_file(path, output=None, **settings):
    """convert_file(path, output=None, **settings) -> bytes

    convert() on the file at path. With output, the HTML is also written to
    that path atomically (a temporary file renamed into place). Returns the
    HTML.
    """
    html = convert(_read(path), **settings)
    if output is not None:
        _write_atomically(output, html)
    return html


if HAVE_HTML5:

    def to_html5(*args, **settings):
        """to_html5(rtf, *, fragment=False, styles='classes', images=True,
        headers=True, keep_hidden=False, show_revisions=False, keep_comments=False, title='',
        fallback_title='', prefix='', encapsulated='auto', allow_remote_images=False,
        content_images={}) -> str

        Converts a document with the HTML5 converter: a whole page, or with
        fragment=True the content of its body. The page's title is title, else
        the document's own, else its first heading, else fallback_title.
        styles: 'classes' (a style sheet), 'inline' or 'none'. headers=False
        leaves the page header and footer out. show_revisions: deleted text
        as <del> and inserted text as <ins> (else deleted text is left out).
        keep_comments: the document's comments in a section after the body,
        each linked from a mark in the text like a note (else left out).
        prefix goes in front of every id and class the page holds (default:
        't-' for a page; for a fragment 't', a hash of the document and '-',
        so two documents on one page never share one). rtf: bytes, a
        C-contiguous buffer, or str.
        An e-mail body (Outlook's \\fromhtml1 or \\fromtext RTF, compressed
        or not) gives the sender's HTML or text, sanitized; encapsulated='rtf'
        renders the RTF instead, 'html' recovers only HTML. Remote images load
        only with allow_remote_images=True; content_images maps a content id
        (an image's 'cid:' source) to the picture's bytes.
        Raises tarnock.Error when the input is not RTF, TypeError or
        ValueError for a wrong argument.
        """
        return _tarnock.to_html5(*_with_document(args, settings), **settings)

    def to_html5_file(path, output=None, **settings):
        """to_html5_file(path, output=None, **settings) -> str

        to_html5() on the file at path. With output, the page is also written
        to that path atomically, as UTF-8. Returns the page. A document with no
        title and no heading is titled by the file's name without its
        extension (unless fallback_title says otherwise).
        """
        settings.setdefault("fallback_title", os.path.splitext(os.path.basename(os.fsdecode(path)))[0])
        page = to_html5(_read(path), **settings)
        if output is not None:
            _write_atomically(output, page.encode("utf-8"))
        return page


if HAVE_TEXT:

    def to_text(*args, **settings):
        """to_text(rtf, *, paragraphs='blank', links=False, pictures=False,
        keep_hidden=False, keep_comments=False) -> str

        The text a reader sees, as tarnock --to text writes it: paragraphs
        apart by a blank line ('blank') or one line break ('line'), list
        markers, table rows as tab-separated lines, notes as [1] listed at the
        end. links: a link's target after its text; pictures: '[picture]'
        where each is; keep_comments: the document's comments as [JD1] in
        the text, listed after the notes. rtf: bytes, a C-contiguous buffer, or str.
        Raises tarnock.Error when the input is not RTF, TypeError or
        ValueError for a wrong argument.
        """
        return _tarnock.to_text(*_with_document(args, settings), **settings)

    def to_text_file(path, output=None, **settings):
        """to_text_file(path, output=None, **settings) -> str

        to_text() on the file at path. With output, the text is also written
        to that path atomically, as UTF-8. Returns the text.
        """
        text = to_text(_read(path), **settings)
        if output is not None:
            _write_atomically(output, text.encode("utf-8"))
        return text


if HAVE_MARKDOWN:

    def to_markdown(*args, **settings):
        """to_markdown(rtf, *, images=True, keep_hidden=False) -> str

        Converts a document to Markdown: CommonMark with GitHub's tables and
        strikethrough, footnotes as linked superscript numbers with the notes
        at the end, and the HTML5 converter's HTML for tables with merged
        cells, nested tables or cells of several paragraphs. rtf: bytes, a
        C-contiguous buffer, or str. Raises tarnock.Error when the input is
        not RTF, TypeError or ValueError for a wrong argument.
        """
        return _tarnock.to_markdown(*_with_document(args, settings), **settings)

    def to_markdown_file(path, output=None, **settings):
        """to_markdown_file(path, output=None, **settings) -> str

        to_markdown() on the file at path. With output, the Markdown is also
        written to that path atomically, as UTF-8. Returns the Markdown.
        """
        text = to_markdown(_read(path), **settings)
        if output is not None:
            _write_atomically(output, text.encode("utf-8"))
        return text
