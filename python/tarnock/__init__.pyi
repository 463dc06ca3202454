from os import PathLike
from typing import Final, Literal, Mapping, Optional, Sequence, Union

__version__: Final[str]
OPTIONS: Final[list[str]]
DEFAULT_OPTIONS: Final[list[str]]
HAVE_HTML5: Final[bool]
HAVE_TEXT: Final[bool]
HAVE_MARKDOWN: Final[bool]

Document = Union[bytes, bytearray, memoryview, str]
StrPath = Union[str, PathLike[str]]

class Error(Exception):
    """A conversion that failed; the message is the converter's."""

def convert(
    rtf: Document,
    *,
    options: Optional[Sequence[str]] = ...,
    title: Union[str, bytes] = ...,
    template: Union[str, bytes] = ...,
    default_font: Union[str, bytes] = ...,
    default_size: int = ...,
    tab_width: int = ...,
    body_options: Sequence[Union[str, bytes]] = ...,
    head_tags: Sequence[Union[str, bytes]] = ...,
    replace: Mapping[Union[str, bytes], Union[str, bytes]] = ...,
    meta_author: Union[str, bytes] = ...,
    meta_content_type: Union[str, bytes] = ...,
    meta_description: Union[str, bytes] = ...,
    meta_generator: Union[str, bytes] = ...,
    meta_keywords: Union[str, bytes] = ...,
) -> bytes: ...
def convert_file(path: StrPath, output: Optional[StrPath] = ..., **settings: object) -> bytes: ...
def to_html5(
    rtf: Document,
    *,
    fragment: bool = ...,
    styles: Literal["classes", "inline", "none"] = ...,
    images: bool = ...,
    headers: bool = ...,
    keep_hidden: bool = ...,
    show_revisions: bool = ...,
    keep_comments: bool = ...,
    title: str = ...,
    fallback_title: str = ...,
    prefix: str = ...,
) -> str: ...
def to_html5_file(path: StrPath, output: Optional[StrPath] = ..., **settings: object) -> str: ...
def to_text(
    rtf: Document,
    *,
    paragraphs: Literal["blank", "line"] = ...,
    links: bool = ...,
    pictures: bool = ...,
    keep_hidden: bool = ...,
    keep_comments: bool = ...,
) -> str: ...
def to_text_file(path: StrPath, output: Optional[StrPath] = ..., **settings: object) -> str: ...
def to_markdown(rtf: Document, *, images: bool = ..., keep_hidden: bool = ...) -> str: ...
def to_markdown_file(path: StrPath, output: Optional[StrPath] = ..., **settings: object) -> str: ...
