// Types of the ES module tarnock.mjs: Tarnock's HTML5 and plain-text converters as WebAssembly.

export interface Html5Options {
  /** Only the content of <body>, for embedding in a page (the tool's --fragment). Default false. */
  fragment?: boolean;
  /** Where fonts, sizes and colours go: a style sheet, style attributes, or nowhere. Default 'classes'. */
  styles?: 'classes' | 'inline' | 'none';
  /** false: every picture is left out (--no-images). Default true. */
  images?: boolean;
  /** false: the page header and footer are left out (--no-headers). Default true. */
  headers?: boolean;
  /** true: hidden text is written too (--keep-hidden). Default false. */
  keepHidden?: boolean;
  /** true: deleted text as <del> and inserted text as <ins> (--show-revisions); false: deleted text left out. */
  showRevisions?: boolean;
  /** true: the document's comments in a section after the body, each linked from a mark in the text like a note (--keep-comments); false: left out. */
  keepComments?: boolean;
  /** The page's <title>; empty: the document's own title, if any (--title). */
  title?: string;
  /**
   * Put in front of every id and class (--prefix): a letter, then letters, digits, - or _, 16 at most.
   * Default: 't-' for a page; for a fragment 't', a hash of the document and '-'.
   */
  prefix?: string;
  /**
   * How an e-mail body that wraps its sender's HTML or text is read (--encapsulated). The
   * WebAssembly build has no HTML parser: every mode renders the document's RTF, where the
   * tool and the Python module recover and sanitize the sender's message. Default 'auto'.
   */
  encapsulated?: 'auto' | 'html' | 'rtf';
  /** Let a recovered message's images load (--allow-remote-images); no effect in this build. */
  allowRemoteImages?: boolean;
}

/**
 * Converts an RTF document (its bytes as on disk) to HTML5: the same HTML as
 * `tarnock --html5` with the same options. Synchronous; the module is ready
 * once its import has resolved.
 *
 * @throws {Error} when the bytes are not an RTF document ("tarnock: not an RTF document: ...").
 * @throws {TypeError} for a document that is not a Uint8Array or ArrayBuffer, an unknown
 *   option, or an option of the wrong type.
 */
export function toHtml5(bytes: Uint8Array | ArrayBuffer, options?: Html5Options): string;

export interface TextOptions {
  /** What separates paragraphs: a blank line, or one line break (--text-paragraphs). Default 'blank'. */
  paragraphs?: 'blank' | 'line';
  /** true: a link's target after its text, " <https://...>" (--text-links). Default false. */
  links?: boolean;
  /** true: "[picture]" where each picture is (--text-pictures). Default false. */
  pictures?: boolean;
  /** true: hidden text is written too (--keep-hidden). Default false. */
  keepHidden?: boolean;
  /** true: the document's comments as "[JD1]" in the text, listed after the notes (--keep-comments). Default false. */
  keepComments?: boolean;
}

export interface MarkdownOptions {
  /** false: every picture is left out (--no-images). Default true. */
  images?: boolean;
  /** true: hidden text is written too (--keep-hidden). Default false. */
  keepHidden?: boolean;
}

/**
 * Converts an RTF document (its bytes as on disk) to the text a reader sees:
 * the same text as `tarnock --to text` with the same options, LF line ends.
 *
 * @throws {Error} when the bytes are not an RTF document ("tarnock: not an RTF document: ...").
 * @throws {TypeError} for a document that is not a Uint8Array or ArrayBuffer, an unknown
 *   option, or an option of the wrong type.
 */
export function toText(bytes: Uint8Array | ArrayBuffer, options?: TextOptions): string;

/**
 * Converts an RTF document (its bytes as on disk) to Markdown: CommonMark with
 * GitHub's tables and strikethrough, the same text as `tarnock --to markdown`
 * with the same options.
 *
 * @throws {Error} when the bytes are not an RTF document ("tarnock: not an RTF document: ...").
 * @throws {TypeError} for a document that is not a Uint8Array or ArrayBuffer, an unknown
 *   option, or an option of the wrong type.
 */
export function toMarkdown(bytes: Uint8Array | ArrayBuffer, options?: MarkdownOptions): string;
