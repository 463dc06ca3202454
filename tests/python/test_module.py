"""The Python module `tarnock`: both calls, their errors, bytes in and out, and
conversions on two Python threads at once.

Run by ctest with PYTHONPATH set to the build's python folder; TARNOCK_CLI
names the built tool, whose output convert() must equal.
"""
import array
import os
import subprocess
import tempfile
import threading
import unittest

import tarnock

TOOL = os.environ["TARNOCK_CLI"]
HELLO = os.path.join(os.environ["TARNOCK_TEST_DATA"], "cli", "hello.rtf")
TEMPLATE = os.path.join(os.environ["TARNOCK_TEST_DATA"], "cli", "template.html")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tool_output(args, path):
    """What the tool's component mode writes for the file."""
    return subprocess.run([TOOL, "--component", *args, path], check=True, capture_output=True).stdout


# A document large enough that converting it takes a while.
def large_document(paragraphs):
    return b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + b"\\pard\\f0\\fs20 Some \\b bold\\b0  text & more.\\par\n" * paragraphs + b"}"


class Convert(unittest.TestCase):
    def test_equals_the_tool(self):
        rtf = read(HELLO)
        template = read(TEMPLATE)  # text settings take bytes as they are, or str as UTF-8
        # (keyword arguments, the tool's arguments for the same settings)
        cases = [
            ({"title": "hello.rtf"}, []),
            ({"options": []}, ["-O", ""]),
            ({"options": ["usecss", "WrapHTML", "toUseTitle"], "title": "T"}, ["-O", "usecss,wraphtml,usetitle", "--title", "T"]),
            ({"options": ["usetemplate"], "template": template}, ["-O", "usetemplate", "--template", TEMPLATE]),
            ({"options": ["usedefaultfont"], "default_font": "Verdana", "default_size": 14},
             ["-O", "usedefaultfont", "--default-font", "Verdana", "--default-size", "14"]),
            ({"tab_width": 3, "title": "hello.rtf"}, ["--tab-width", "3"]),
            ({"body_options": ["A=1", "B"], "head_tags": ["<X>"], "title": "hello.rtf"},
             ["--body-option", "A=1", "--body-option", "B", "--head-tag", "<X>"]),
            ({"options": ["replacestrings", "wraphtml"], "replace": {"Hello": "Bye", "Bye": "Ciao"}},
             ["-O", "replacestrings,wraphtml", "--replace", "Hello=Bye", "--replace", "Bye=Ciao"]),
            ({"meta_author": "Ann", "meta_description": "D", "meta_generator": "G", "meta_keywords": "K",
              "meta_content_type": "text/plain", "title": "hello.rtf"},
             ["--meta-author", "Ann", "--meta-description", "D", "--meta-generator", "G", "--meta-keywords", "K",
              "--meta-content-type", "text/plain"]),
        ]
        for kwargs, args in cases:
            with self.subTest(kwargs=kwargs):
                self.assertEqual(tool_output(args, HELLO), tarnock.convert(rtf, **kwargs))
        # The tool's own steps: NUL bytes dropped from the input, text beyond
        # ASCII as character references, a quote kept inside its attribute.
        rtf = b"{\\rtf1\\pard a\0b\\par\0}"
        kwargs = {"options": ["usetitle", "wraphtml"], "title": "Caf\u00e9 <1>", "meta_author": 'Zo\u00eb "Q"',
                  "default_font": "A\"B"}
        args = ["-O", "usetitle,wraphtml", "--title", "Caf\u00e9 <1>", "--meta-author", 'Zo\u00eb "Q"',
                "--default-font", "A\"B"]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "nul.rtf")
            with open(path, "wb") as f:
                f.write(rtf)
            self.assertEqual(tool_output(args, path), tarnock.convert(rtf, **kwargs))

    def test_bytes_in_and_out(self):
        rtf = read(HELLO)
        expected = tarnock.convert(rtf)
        self.assertIsInstance(expected, bytes)
        for given in (bytearray(rtf), memoryview(rtf)):
            self.assertEqual(expected, tarnock.convert(given))
        self.assertEqual(expected, tarnock.convert(rtf.decode("latin-1")))
        with self.assertRaises(TypeError):
            tarnock.convert(5)
        # 8-bit text is never decoded: a hex escape becomes its entity, a raw
        # byte passes as it is; a title in a str is taken as its UTF-8 bytes.
        rtf = b"{\\rtf1\\pard caf\\'e9 \xe9\\par}"
        html = tarnock.convert(rtf, options=["usetitle", "wraphtml"], title="caf\u00e9")
        self.assertIn(b"caf&eacute; \xe9<BR>", html)
        self.assertEqual(html, tarnock.convert(rtf, options=["usetitle", "wraphtml"], title="caf\u00e9".encode()))

    def test_only_c_contiguous_buffers(self):
        rtf = read(HELLO)
        expected = tarnock.convert(rtf)
        self.assertEqual(expected, tarnock.convert(array.array("b", rtf)))
        self.assertEqual(expected, tarnock.convert(memoryview(b"." + rtf)[1:]))
        # Views whose bytes are not in memory order from their first one: each
        # holds the document, so a forward copy would read other bytes.
        reversed_rtf = rtf[::-1]
        for view in (memoryview(reversed_rtf)[::-1], memoryview(bytes(2 * len(rtf)))[::2],
                     memoryview(reversed_rtf)[len(rtf) - 1::-1]):
            for call in (tarnock.convert, getattr(tarnock, "to_html5", tarnock.convert)):
                with self.subTest(view=view, call=call):
                    with self.assertRaises(TypeError) as caught:
                        call(view)
                    self.assertEqual("rtf must be a C-contiguous buffer of bytes (bytes, bytearray, memoryview)",
                                     str(caught.exception))

    def test_argument_errors(self):
        # Checked before anything else, with a short message naming the
        # argument: never the document, however large.
        rtf = large_document(2000)
        for args, kwargs, error, message in [
            ((rtf,), {"tab_width": -1}, ValueError, "tab_width must be at least 0, not -1"),
            ((rtf,), {"default_size": -5}, ValueError, "default_size must be at least 1, not -5"),
            ((rtf,), {"default_size": 2**40}, ValueError, "default_size must be at most 2147483647, not 1099511627776"),
            ((rtf,), {"replace": {"a": 5}}, TypeError, "replace values must be str or bytes, not int"),
            ((rtf,), {"replace": [("a", "b")]}, TypeError, "replace must be a dict, not list"),
            ((rtf,), {"title": 5}, TypeError, "title must be str or bytes, not int"),
            ((rtf,), {"title": "\udc80"}, ValueError, "title must be text that UTF-8 can encode"),
            ((rtf,), {"tab_width": "3"}, TypeError, "tab_width must be int, not str"),
            ((rtf,), {"options": "usecss"}, TypeError, "options must be a list of str or None, not str"),
            ((rtf,), {"body_options": ["a", None]}, TypeError, "body_options items must be str or bytes, not NoneType"),
            ((rtf,), {"nosuch": 1}, TypeError, "convert() got an unexpected keyword argument 'nosuch'"),
            ((rtf, "x"), {}, TypeError, "convert() takes 1 positional argument (rtf) but 2 were given"),
            ((), {}, TypeError, "convert() missing its argument rtf"),
            ((5,), {}, TypeError, "rtf must be str or a bytes-like object (bytes, bytearray, memoryview), not int"),
        ]:
            with self.subTest(kwargs=kwargs, count=len(args)):
                with self.assertRaises(error) as caught:
                    tarnock.convert(*args, **kwargs)
                self.assertEqual(message, str(caught.exception))
        self.assertEqual(tarnock.convert(rtf), tarnock.convert(rtf=rtf))

    def test_errors(self):
        self.assertTrue(issubclass(tarnock.Error, Exception))
        for rtf, message in [
            (b"hello", "Tarnock: RTF header is missing. Conversion aborted."),
            (b"{\\rtf1\\pard x \\'zz}", "'$zz' is not a valid integer value"),
            (b"{\\rtf1\\pard x \\'", "Range check error: the hex escape at offset 15 runs past the end of the file"),
        ]:
            with self.subTest(rtf=rtf), self.assertRaises(tarnock.Error) as caught:
                tarnock.convert(rtf)
            self.assertEqual(message, str(caught.exception))
        for kwargs, message in [
            ({"options": ["nosuch"]}, "unknown option name 'nosuch'"),
            ({"options": ["pictures"]}, "toPictures is unsupported"),
            ({"replace": {"": "x"}}, "a replacement needs a name without '=', not ''"),
            ({"tab_width": 101}, "tab_width must be at most 100, not 101"),
        ]:
            with self.subTest(kwargs=kwargs), self.assertRaises(ValueError) as caught:
                tarnock.convert(read(HELLO), **kwargs)
            self.assertEqual(message, str(caught.exception))

    def test_names(self):
        self.assertEqual(19, len(tarnock.OPTIONS))
        self.assertEqual(["toUseColors", "toUseTitle", "toWrapHTML", "toProcessFontFace", "toProcessFontSize",
                          "toHyperlinks"], tarnock.DEFAULT_OPTIONS)
        self.assertRegex(tarnock.__version__, r"^\d+(\.\d+)+$", "a PEP 440 release number")


class Threads(unittest.TestCase):
    def test_two_threads_convert_at_once(self):
        documents = [large_document(2000 + 500 * i) for i in range(6)]
        expected = [tarnock.convert(d) for d in documents]
        results = [None] * len(documents)

        def work(first):
            for i in range(first, len(documents), 2):
                results[i] = tarnock.convert(documents[i])

        threads = [threading.Thread(target=work, args=(t,)) for t in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(expected, results)

    def test_lock_released_while_converting(self):
        # A second thread counts while the first converts. With the lock held
        # for the whole call it could not count at all; the conversion is
        # repeated a few times so that a slow start of the counter cannot
        # make the test fail.
        document = large_document(60000)
        count = 0
        stop = threading.Event()

        def counter():
            nonlocal count
            while not stop.is_set():
                count += 1

        thread = threading.Thread(target=counter)
        thread.start()
        try:
            counted_during = []
            for _ in range(5):
                before = count
                tarnock.convert(document)
                counted_during.append(count - before)
                if counted_during[-1] > 0:
                    break
        finally:
            stop.set()
            thread.join()
        self.assertGreater(max(counted_during), 0)


@unittest.skipUnless(tarnock.HAVE_MARKDOWN, "the Markdown converter is not part of this build")
class ToMarkdown(unittest.TestCase):
    def test_markdown_and_options(self):
        rtf = b"{\\rtf1\\ansi Plain {\\b bold} *x*{\\v  hidden}.\\par}"
        self.assertEqual("Plain **bold** \\*x\\*.\n", tarnock.to_markdown(rtf))
        self.assertEqual("Plain **bold** \\*x\\* hidden.\n", tarnock.to_markdown(bytearray(rtf), keep_hidden=True))
        self.assertEqual(tarnock.to_markdown(rtf), tarnock.to_markdown(rtf.decode("latin-1")))

    def test_file_and_errors(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out.md")
            text = tarnock.to_markdown_file(HELLO, out)
            with open(out, encoding="utf-8") as written:
                self.assertEqual(text, written.read())
        with self.assertRaises(tarnock.Error):
            tarnock.to_markdown(b"hello")
        with self.assertRaises(TypeError):
            tarnock.to_markdown(read(HELLO), images="no")
        with self.assertRaises(TypeError):
            tarnock.to_markdown(read(HELLO), fragment=True)


@unittest.skipUnless(tarnock.HAVE_HTML5, "the HTML5 converter is not part of this build")
class ToHtml5(unittest.TestCase):
    def test_page_and_fragment(self):
        rtf = read(HELLO)
        page = tarnock.to_html5(rtf, title="Greeting")
        self.assertIsInstance(page, str)
        self.assertTrue(page.startswith("<!DOCTYPE html>"), page[:80])
        self.assertIn("<title>Greeting</title>", page)
        fragment = tarnock.to_html5(bytearray(rtf), fragment=True, styles="none")
        self.assertNotIn("<html", fragment)
        self.assertIn("Hello", fragment)
        self.assertIn("<strong>bold</strong>", fragment)

    def test_show_revisions(self):
        rtf = b"{\\rtf1\\ansi a{\\deleted b}{\\revised c}\\par}"
        self.assertEqual(tarnock.to_html5(rtf, fragment=True, styles="none"), "<p>ac</p>\n")
        self.assertEqual(
            tarnock.to_html5(rtf, fragment=True, styles="none", show_revisions=True),
            "<p>a<del>b</del><ins>c</ins></p>\n",
        )

    def test_keep_comments(self):
        rtf = b"{\\rtf1\\ansi a{\\*\\atnid JD}\\chatn{\\*\\annotation Why?}\\par}"
        self.assertEqual(tarnock.to_html5(rtf, fragment=True, styles="none"), "<p>a</p>\n")
        self.assertIn("Why?", tarnock.to_html5(rtf, fragment=True, styles="none", keep_comments=True))

    def test_headers(self):
        rtf = b"{\\rtf1\\ansi{\\header Head\\par}Body\\par}"
        self.assertIn("<header>\n<p>Head</p>", tarnock.to_html5(rtf, styles="none"))
        self.assertNotIn("Head", tarnock.to_html5(rtf, styles="none", headers=False))

    def test_prefix(self):
        rtf = b"{\\rtf1\\ansi{\\*\\bkmkstart isAdmin}x\\par}"
        self.assertIn('<span id="t-isAdmin">', tarnock.to_html5(rtf))
        self.assertIn('<span id="doc-isAdmin">', tarnock.to_html5(rtf, fragment=True, prefix="doc-"))
        with self.assertRaises(tarnock.Error):
            tarnock.to_html5(rtf, prefix="1 bad")

    def test_errors(self):
        with self.assertRaises(tarnock.Error) as caught:
            tarnock.to_html5(b"hello")
        self.assertTrue(str(caught.exception))
        with self.assertRaises(ValueError):
            tarnock.to_html5(read(HELLO), styles="fancy")
        with self.assertRaises(TypeError):
            tarnock.to_html5(5)
        rtf = large_document(2000)
        for kwargs, error, message in [
            ({"fragment": "yes"}, TypeError, "fragment must be bool, not str"),
            ({"styles": None}, TypeError, "styles must be str, not NoneType"),
            ({"title": 1.5}, TypeError, "title must be str or bytes, not float"),
            ({"options": []}, TypeError, "to_html5() got an unexpected keyword argument 'options'"),
        ]:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(error) as caught:
                    tarnock.to_html5(rtf, **kwargs)
                self.assertEqual(message, str(caught.exception))

    def test_mail_bodies(self):
        cases = os.path.join(os.environ["TARNOCK_SOURCE_DIR"], "tests", "mail", "cases")
        news = read(os.path.join(cases, "newsletter.rtf"))
        png = b"\x89PNG\r\n\x1a\n0000"
        page = tarnock.to_html5(news, fragment=True, content_images={"chart@01D9": png})
        self.assertIn("<table", page)
        self.assertIn('src="data:image/png;base64,iVBORw0KGgowMDAw"', page)
        self.assertNotIn("tracker.example", page)
        remote = tarnock.to_html5(news, fragment=True, allow_remote_images=True)
        self.assertIn('src="http://tracker.example/open.gif"', remote)
        self.assertNotIn("MsoNormal", tarnock.to_html5(news, encapsulated="rtf"))
        self.assertIn("hello world", tarnock.to_html5(read(os.path.join(cases, "hello.lzfu")), fragment=True))
        for kwargs, error in [({"encapsulated": "mime"}, ValueError), ({"content_images": {1: b""}}, TypeError),
                              ({"content_images": []}, TypeError)]:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(error):
                    tarnock.to_html5(news, **kwargs)

    def test_two_threads(self):
        documents = [large_document(1000 + 300 * i) for i in range(4)]
        expected = [tarnock.to_html5(d) for d in documents]
        results = [None] * len(documents)
        threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, tarnock.to_html5(documents[i])))
                   for i in range(len(documents))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(expected, results)


@unittest.skipUnless(tarnock.HAVE_HTML5, "the HTML5 converter is not built")
class Package(unittest.TestCase):
    """What the pure-Python package adds: str documents, files, typing."""

    def test_str_characters_are_the_documents_characters(self):
        # Up to U+00FF a character is its byte; beyond, the \uN? escape, so
        # Greek, CJK and a character outside the BMP read as themselves.
        for text, shown in (("caf\u00e9", "café"), ("\u03b1\u4e2d", "α中"), ("\U0001F600", "\U0001F600")):
            with self.subTest(text=text):
                page = tarnock.to_html5("{\\rtf1\\ansi " + text + "}", fragment=True)
                self.assertEqual("<p>" + shown + "</p>", page.strip())
        self.assertEqual(tarnock.to_html5(read(HELLO)), tarnock.to_html5(read(HELLO).decode("latin-1")))

    def test_files_are_read_and_written_atomically(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "hello.html")
            page = tarnock.to_html5_file(HELLO, out)
            # An untitled document without headings takes the file's name.
            self.assertEqual(tarnock.to_html5(read(HELLO), fallback_title="hello"), page)
            self.assertIn("<title>hello</title>", page)
            self.assertIn("<title>T</title>", tarnock.to_html5_file(HELLO, title="T"))
            self.assertEqual(page, open(out, encoding="utf-8").read())
            html = tarnock.convert_file(HELLO, out, title="T")
            self.assertEqual(tarnock.convert(read(HELLO), title="T"), html)
            self.assertEqual(html, read(out))
            # A failed conversion leaves the earlier output whole and no
            # temporary file beside it.
            bad = os.path.join(folder, "bad.rtf")
            with open(bad, "wb") as f:
                f.write(b"not rtf")
            with self.assertRaises(tarnock.Error):
                tarnock.to_html5_file(bad, out)
            self.assertEqual(html, read(out))
            self.assertEqual(["bad.rtf", "hello.html"], sorted(os.listdir(folder)))
            with self.assertRaises(FileNotFoundError):
                tarnock.to_html5_file(os.path.join(folder, "absent.rtf"))

    def test_typing_and_documentation(self):
        folder = os.path.dirname(tarnock.__file__)
        self.assertTrue(os.path.exists(os.path.join(folder, "py.typed")))
        self.assertTrue(os.path.exists(os.path.join(folder, "__init__.pyi")))
        for item in (tarnock, tarnock.Error, tarnock.convert, tarnock.convert_file, tarnock.to_html5,
                     tarnock.to_html5_file):
            self.assertTrue(item.__doc__, item)
        self.assertEqual("tarnock", tarnock.Error.__module__)


@unittest.skipUnless(tarnock.HAVE_TEXT, "the text converter is not part of this build")
class ToText(unittest.TestCase):
    def test_same_text_as_the_tool(self):
        # The module and tarnock --to text give the same text, options included.
        for kwargs, flags in [({}, []),
                              ({"paragraphs": "line", "links": True, "pictures": True, "keep_hidden": True,
                                "keep_comments": True},
                               ["--text-paragraphs=line", "--text-links", "--text-pictures", "--keep-hidden",
                                "--keep-comments"])]:
            with self.subTest(kwargs=kwargs):
                tool = subprocess.run([os.environ["TARNOCK_CLI"], "--to", "text", *flags, HELLO],
                                      capture_output=True, check=True).stdout.decode("utf-8")
                self.assertEqual(tool, tarnock.to_text(read(HELLO), **kwargs))
        rtf = "{\\rtf1\\ansi caf\u00e9\\par {\\field{\\*\\fldinst HYPERLINK \"https://x.org/\"}{\\fldrslt x}}\\par}"
        self.assertEqual("café\nx <https://x.org/>\n", tarnock.to_text(rtf, paragraphs="line", links=True))
        rtf = b"{\\rtf1\\ansi a{\\*\\atnid JD}\\chatn{\\*\\annotation Why?}\\par}"
        self.assertEqual("a\n", tarnock.to_text(rtf))
        self.assertEqual("a[JD1]\n\n[JD1] JD: Why?\n", tarnock.to_text(rtf, keep_comments=True))

    def test_errors(self):
        with self.assertRaises(tarnock.Error):
            tarnock.to_text(b"hello")
        for kwargs, error, message in [
            ({"paragraphs": "double"}, ValueError, "paragraphs must be 'blank' or 'line', not 'double'"),
            ({"paragraphs": 2}, TypeError, "paragraphs must be str, not int"),
            ({"links": "yes"}, TypeError, "links must be bool, not str"),
            ({"fragment": True}, TypeError, "to_text() got an unexpected keyword argument 'fragment'"),
        ]:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(error) as caught:
                    tarnock.to_text(read(HELLO), **kwargs)
                self.assertEqual(message, str(caught.exception))

    def test_file(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "hello.txt")
            text = tarnock.to_text_file(HELLO, out)
            self.assertEqual(tarnock.to_text(read(HELLO)), text)
            self.assertEqual(text, open(out, encoding="utf-8").read())
        self.assertTrue(tarnock.to_text.__doc__ and tarnock.to_text_file.__doc__)


class WithoutHtml5(unittest.TestCase):
    def test_to_html5_only_when_built(self):
        self.assertEqual(tarnock.HAVE_HTML5, hasattr(tarnock, "to_html5"))


if __name__ == "__main__":
    unittest.main()
