// The extension module `tarnock._tarnock` behind the Python package `tarnock`
// (python/tarnock/__init__.py, which adds str input and the file functions):
// both converters for Python programs.
//
//   import tarnock
//   html = tarnock.convert(rtf_bytes, options=["usecss", "wraphtml"], title="Letter")   # bytes
//   page = tarnock.to_html5(rtf_bytes, fragment=True)                                  # str
//   text = tarnock.to_text(rtf_bytes, paragraphs="line")                               # str
//   text = tarnock.to_markdown(rtf_bytes)                                              # str
//
// Each call converts on a converter of its own with the interpreter's lock
// released, so Python threads convert in parallel. Failures raise
// tarnock.Error with the converter's message; bad arguments raise TypeError
// or ValueError.
#include "ComponentSteps.h"
#include "cTarnock.h"
#ifdef TARNOCK_HAVE_MARKDOWN
#include "Markdown.h"
#endif
#ifdef TARNOCK_HAVE_HTML5
#include "Html5.h"
#include "Mail.h"
#endif
#ifdef TARNOCK_HAVE_TEXT
#include "Text.h"
#endif

#include <pybind11/pybind11.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace py = pybind11;
using namespace tarnock;

namespace {

using cli::kDefaultOptions;

// ---- Arguments ---------------------------------------------------------------
//
// Both calls take (*args, **kwargs) and check every argument here, before any
// work: pybind11's own message for arguments that fit no signature repr()s all
// of them, the whole document included. Each error names its argument and the
// type given, never a value.

std::string TypeName(py::handle Value) { return Py_TYPE(Value.ptr())->tp_name; }

// Never returns, so a caller can go straight on to code that relies on the type it has just
// tested; TextArgument, for one, reaches the UTF-8 call only with a str.
[[noreturn]] void WrongType(const std::string& Name, const char* Expected, py::handle Value) {
    throw py::type_error(Name + " must be " + Expected + ", not " + TypeName(Value));
}

// The document: the one positional argument, or the keyword rtf.
py::handle DocumentArgument(const char* Function, const py::args& Args, const py::kwargs& Kwargs) {
    const std::string function = Function;
    // The count is tested first, then a document given both ways, then none at all, so that each
    // mistake gets its own message. The handle returned is borrowed: Args or Kwargs own the
    // document, and it stays valid only as long as they do.
    if (Args.size() > 1)
        throw py::type_error(function + "() takes 1 positional argument (rtf) but " + std::to_string(Args.size()) +
                             " were given");
    const bool keyword = Kwargs.contains("rtf");
    if (Args.size() == 1 && keyword) throw py::type_error(function + "() got multiple values for argument rtf");
    if (Args.size() == 1) return Args[0];
    if (!keyword) throw py::type_error(function + "() missing its argument rtf");
    return Kwargs["rtf"];
}

// The bytes of an object with the buffer protocol, copied while the
// interpreter's lock is held. Only a C-contiguous buffer is copied as one run
// from its first byte: a view with strides (memoryview(b)[::-1]) has its
// bytes elsewhere, and copying its length from its start would read memory
// that is not its own.
std::string BufferBytes(py::handle Rtf) {
    if (!PyObject_CheckBuffer(Rtf.ptr()))
        WrongType("rtf", "str or a bytes-like object (bytes, bytearray, memoryview)", Rtf);
    Py_buffer view;
    // With this flag a successful call promises that view.len bytes lie in one run from view.buf,
    // which the copy below depends on. A failed call leaves a Python error pending; it is cleared
    // so that only the TypeError thrown here reaches the caller.
    if (PyObject_GetBuffer(Rtf.ptr(), &view, PyBUF_C_CONTIGUOUS) != 0) {
        PyErr_Clear();
        throw py::type_error("rtf must be a C-contiguous buffer of bytes (bytes, bytearray, memoryview)");
    }
    // Gives the buffer back on every way out, also when the string's allocation throws. The
    // returned string is built before this destructor runs, so the copy is complete by the time
    // the exporter may change or free its memory.
    struct TRelease {
        Py_buffer* View;
        ~TRelease() { PyBuffer_Release(View); }
    } release{&view};
    return std::string(static_cast<const char*>(view.buf), size_t(view.len));
}

// Text as the tool takes it: bytes as they are, a str as its UTF-8 bytes.
std::string TextArgument(const std::string& Name, py::handle Value) {
    if (PyBytes_Check(Value.ptr()))
        return std::string(PyBytes_AS_STRING(Value.ptr()), size_t(PyBytes_GET_SIZE(Value.ptr())));
    if (!PyUnicode_Check(Value.ptr())) WrongType(Name, "str or bytes", Value);
    Py_ssize_t size = 0;
    // The UTF-8 form belongs to the str object and is not freed here, hence the copy. The size is
    // taken along, so a NUL character inside the text does not cut it short.
    const char* text = PyUnicode_AsUTF8AndSize(Value.ptr(), &size);
    if (!text) {
        PyErr_Clear();  // a lone surrogate; the codec's message would quote the text
        throw py::value_error(Name + " must be text that UTF-8 can encode");
    }
    return std::string(text, size_t(size));
}

// An int within From..To (bool, an int to Python, is no number here).
int32_t IntegerArgument(const std::string& Name, py::handle Value, int64_t From, int64_t To) {
    // Python's bool is a subclass of int and passes PyLong_Check, so without the second test
    // tab_width=True would count as 1.
    if (!PyLong_Check(Value.ptr()) || PyBool_Check(Value.ptr())) WrongType(Name, "int", Value);
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(Value.ptr(), &overflow);
    if (overflow != 0 || n > To) {
        throw py::value_error(Name + " must be at most " + std::to_string(To) + ", not " +
                              py::str(Value).cast<std::string>());
    }
    if (n < From)
        throw py::value_error(Name + " must be at least " + std::to_string(From) + ", not " + std::to_string(n));
    // The cast keeps the number only while From and To both lie within int32_t, which is up to the
    // caller. default_size, for instance, passes 1 and INT32_MAX.
    return int32_t(n);
}

// Takes True and False alone: 0, 1 and None raise TypeError and are not judged by their truth
// value. Both are single objects in Python, so comparing the pointer is enough.
bool BoolArgument(const std::string& Name, py::handle Value) {
    if (!PyBool_Check(Value.ptr())) WrongType(Name, "bool", Value);
    return Value.ptr() == Py_True;
}

// A list or tuple of texts.
std::vector<std::string> TextListArgument(const std::string& Name, py::handle Value, const char* Expected) {
    // A str is a sequence too. Without this test options="usecss" would be walked letter by letter
    // and fail on an option named 'u'. Items are checked one at a time, and a wrong one is
    // reported under the list's name: "options items must be str or bytes, not int".
    if (!PyList_Check(Value.ptr()) && !PyTuple_Check(Value.ptr())) WrongType(Name, Expected, Value);
    std::vector<std::string> items;
    for (py::handle item : py::reinterpret_borrow<py::sequence>(Value))
        items.push_back(TextArgument(Name + " items", item));
    return items;
}

TStringList Lines(const std::vector<std::string>& Items) {
    TStringList list;
    for (const std::string& item : Items) list.Add(item);
    return list;
}

// Option names as the tool takes them: with or without "to", any letter case.
TTarnockOptions OptionsArgument(py::handle Value) {
    // None keeps the tool's default set, while a list takes its place: the loop starts from a
    // fresh set and not from kDefaultOptions. So options=["usecss"] asks for that option without
    // the defaults, and a name given twice sets the same option again.
    if (Value.is_none()) return kDefaultOptions;
    TTarnockOptions set;
    for (const std::string& name : TextListArgument("options", Value, "a list of str or None")) {
        TTarnockOption option;
        if (!OptionFromName(name, option)) throw py::value_error("unknown option name '" + name + "'");
        set = set + option;
    }
    return set;
}

// {name: value}, in the dictionary's order: a replacement may act on an
// earlier one's result.
TStringList ReplaceArgument(py::handle Value) {
    // Each pair becomes one "name=value" string, so the name may not hold '=': {"a=b": "c"} and
    // {"a": "b=c"} would both give "a=b=c". The value may hold it. An empty name is refused as
    // well.
    if (!PyDict_Check(Value.ptr())) WrongType("replace", "a dict", Value);
    TStringList list;
    for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(Value)) {
        const std::string name = TextArgument("replace keys", key);
        if (name.empty() || name.find('=') != std::string::npos)
            throw py::value_error("a replacement needs a name without '=', not '" + name + "'");
        list.Add(name + "=" + TextArgument("replace values", value));
    }
    return list;
}

// A call's keyword arguments by name, each with what it sets.
template <class TSettings>
struct TKeyword {
    const char* Name;
    // A plain function pointer, so the lambdas in the tables can capture nothing: all they work
    // with is the settings object and the value passed in.
    void (*Apply)(TSettings& Settings, py::handle Value);
};

// Walks the arguments the caller gave, not the table, so a setting that was not passed keeps the
// default its settings type starts with. The first bad argument throws and ends the call; the
// settings filled so far are dropped with it. Adding a keyword takes only a new row in the table,
// plus its mention in the docstring.
template <class TSettings, size_t N>
void ApplyKeywords(const char* Function, const TKeyword<TSettings> (&Table)[N], const py::kwargs& Kwargs,
                   TSettings& Settings) {
    for (const auto& [key, value] : Kwargs) {
        const std::string name = py::str(key);
        // DocumentArgument has already dealt with this name. Without the skip, convert(rtf=data)
        // would be refused as an unexpected keyword.
        if (name == "rtf") continue;  // the document, taken apart
        const TKeyword<TSettings>* keyword = nullptr;
        // The search runs on after a match, so the last of two rows with the same name would win;
        // names within a table need to be unique.
        for (const auto& k : Table)
            if (name == k.Name) keyword = &k;
        if (!keyword)
            throw py::type_error(std::string(Function) + "() got an unexpected keyword argument '" + name + "'");
        keyword->Apply(Settings, value);
    }
}

// ---- convert ---------------------------------------------------------------------

// The tool's limits: --tab-width (at most cli::kMaxTabWidth), and a font
// size of at least one point.
const TKeyword<cli::TComponentSettings> kConvertKeywords[] = {
    {"options", [](cli::TComponentSettings& S, py::handle V) { S.Options = OptionsArgument(V); }},
    {"title", [](cli::TComponentSettings& S, py::handle V) { S.Title = TextArgument("title", V); }},
    {"template", [](cli::TComponentSettings& S, py::handle V) { S.Template = TextArgument("template", V); }},
    {"default_font",
     [](cli::TComponentSettings& S, py::handle V) { S.DefaultFontName = TextArgument("default_font", V); }},
    {"default_size", [](cli::TComponentSettings& S,
                        py::handle V) { S.DefaultFontSize = IntegerArgument("default_size", V, 1, INT32_MAX); }},
    {"tab_width", [](cli::TComponentSettings& S,
                     py::handle V) { S.TabWidth = IntegerArgument("tab_width", V, 0, cli::kMaxTabWidth); }},
    {"body_options", [](cli::TComponentSettings& S,
                        py::handle V) { S.BodyOptions = Lines(TextListArgument("body_options", V, "a list of str")); }},
    {"head_tags", [](cli::TComponentSettings& S,
                     py::handle V) { S.Headtags = Lines(TextListArgument("head_tags", V, "a list of str")); }},
    {"replace", [](cli::TComponentSettings& S, py::handle V) { S.ReplaceStrings = ReplaceArgument(V); }},
    {"meta_author", [](cli::TComponentSettings& S, py::handle V) { S.MetaAuthor = TextArgument("meta_author", V); }},
    {"meta_content_type",
     [](cli::TComponentSettings& S, py::handle V) { S.MetaContentType = TextArgument("meta_content_type", V); }},
    {"meta_description",
     [](cli::TComponentSettings& S, py::handle V) { S.MetaDescription = TextArgument("meta_description", V); }},
    {"meta_generator",
     [](cli::TComponentSettings& S, py::handle V) { S.MetaGenerator = TextArgument("meta_generator", V); }},
    {"meta_keywords",
     [](cli::TComponentSettings& S, py::handle V) { S.MetaKeywords = TextArgument("meta_keywords", V); }},
};

// Starts from the tool's settings (cli::kDefaultOptions and the default
// content type), so that convert(rtf, title=NAME) gives the bytes `tarnock
// NAME` writes.
py::bytes Convert(const py::args& Args, const py::kwargs& Kwargs) {
    // All that touches Python objects happens first, with the lock held: finding the document,
    // reading the settings, copying the bytes. From there on only C++ values are used until the
    // result is handed back.
    const py::handle document = DocumentArgument("convert", Args, Kwargs);
    cli::TComponentSettings call;
    ApplyKeywords("convert", kConvertKeywords, Kwargs, call);
    try {
        // A throwaway converter tries the options before the document is copied. Left to the real
        // conversion, the same Exception would pass through the module's translator and come out
        // as tarnock.Error; caught here it becomes a ValueError, as for other bad arguments.
        TTarnock().SetOptions(call.Options);  // refuses toPictures and toHTMLTables
    } catch (const Exception& e) {
        throw py::value_error(e.Message());
    }
    // A copy and not a view, because with the lock released another Python thread could change or
    // resize a bytearray in the middle of the conversion.
    std::string rtf = BufferBytes(document);
    std::string html;
    {
        // No Python object may be touched within this block. Its end takes the lock back, also
        // when the conversion throws, so the error is translated and the result built with the
        // lock held. That is why html is declared outside.
        py::gil_scoped_release unlocked;
        // The tool's own steps, so that the bytes are those it writes.
        html = cli::ConvertComponent(call, std::move(rtf));
    }
    // Returned as bytes because the page is 8-bit text in the character set its settings name,
    // which need not be UTF-8.
    return py::bytes(html);
}

#ifdef TARNOCK_HAVE_HTML5
// ---- to_html5 --------------------------------------------------------------------

// Style modes by the name Python passes.
struct StyleName {
    const char* Name;
    html5::TStyles Styles;
};
// The names are matched exactly, letter case included: "Inline" is refused. StylesArgument spells
// the choices out in its message, so a new row here needs a change there and in the docstring.
constexpr StyleName kStyleNames[] = {
    {"classes", html5::TStyles::Classes},
    {"inline", html5::TStyles::Inline},
    {"none", html5::TStyles::None},
};

html5::TStyles StylesArgument(py::handle Value) {
    // TextArgument would also take bytes, so the str test comes first: styles=b"inline" raises
    // TypeError even though its letters match.
    if (!PyUnicode_Check(Value.ptr())) WrongType("styles", "str", Value);
    const std::string name = TextArgument("styles", Value);
    for (const auto& s : kStyleNames)
        if (name == s.Name) return s.Styles;
    throw py::value_error("styles must be 'classes', 'inline' or 'none', not '" + name + "'");
}

// Works as StylesArgument does, with its table kept inside the function: str only, an exact match,
// and ValueError naming the three choices for anything else.
html5::TEncapsulated EncapsulatedArgument(py::handle Value) {
    if (!PyUnicode_Check(Value.ptr())) WrongType("encapsulated", "str", Value);
    static constexpr std::pair<std::string_view, html5::TEncapsulated> kModes[] = {
        {"auto", html5::TEncapsulated::Auto}, {"html", html5::TEncapsulated::Html}, {"rtf", html5::TEncapsulated::Rtf}};
    const std::string name = TextArgument("encapsulated", Value);
    for (const auto& [mode, value] : kModes)
        if (name == mode) return value;
    throw py::value_error("encapsulated must be 'auto', 'html' or 'rtf', not '" + name + "'");
}

// {content id: picture bytes}: str keys, bytes-like values.
std::map<std::string, std::string, std::less<>> ContentImagesArgument(py::handle Value) {
    // Copies every key and picture into C++ strings while the lock is held, so the options hold no
    // reference to a Python object when the conversion runs unlocked. The map's std::less<> lets a
    // content id be looked up by string_view without building a string first.
    if (!PyDict_Check(Value.ptr())) WrongType("content_images", "dict", Value);
    std::map<std::string, std::string, std::less<>> images;
    for (const auto& [key, bytes] : py::reinterpret_borrow<py::dict>(Value)) {
        // Keys must be str, although TextArgument would take bytes: "a" and b"a" are two keys to
        // Python but would fall on the same entry here, and the later picture would replace the
        // earlier one.
        if (!PyUnicode_Check(key.ptr())) WrongType("content_images key", "str", key);
        images[TextArgument("content_images", key)] = BufferBytes(bytes);
    }
    return images;
}

// Each row repeats its name in the call that checks the value, because that second copy is the one
// error messages show. The two have to be changed together.
const TKeyword<html5::TOptions> kHtml5Keywords[] = {
    {"fragment", [](html5::TOptions& O, py::handle V) { O.Fragment = BoolArgument("fragment", V); }},
    {"styles", [](html5::TOptions& O, py::handle V) { O.Styles = StylesArgument(V); }},
    {"images", [](html5::TOptions& O, py::handle V) { O.Images = BoolArgument("images", V); }},
    {"headers", [](html5::TOptions& O, py::handle V) { O.Headers = BoolArgument("headers", V); }},
    {"keep_hidden", [](html5::TOptions& O, py::handle V) { O.KeepHidden = BoolArgument("keep_hidden", V); }},
    {"show_revisions", [](html5::TOptions& O, py::handle V) { O.ShowRevisions = BoolArgument("show_revisions", V); }},
    {"keep_comments", [](html5::TOptions& O, py::handle V) { O.KeepComments = BoolArgument("keep_comments", V); }},
    {"title", [](html5::TOptions& O, py::handle V) { O.Title = TextArgument("title", V); }},
    {"fallback_title", [](html5::TOptions& O, py::handle V) { O.FallbackTitle = TextArgument("fallback_title", V); }},
    {"prefix", [](html5::TOptions& O, py::handle V) { O.Prefix = TextArgument("prefix", V); }},
    {"encapsulated", [](html5::TOptions& O, py::handle V) { O.Encapsulated = EncapsulatedArgument(V); }},
    {"allow_remote_images",
     [](html5::TOptions& O, py::handle V) { O.AllowRemoteImages = BoolArgument("allow_remote_images", V); }},
    {"content_images", [](html5::TOptions& O, py::handle V) { O.ContentImages = ContentImagesArgument(V); }},
};

// Follows the same order as Convert: find the document, read the settings, copy the bytes, then
// convert with the lock released.
py::str ToHtml5(const py::args& Args, const py::kwargs& Kwargs) {
    const py::handle document = DocumentArgument("to_html5", Args, Kwargs);
    html5::TOptions options;
    ApplyKeywords("to_html5", kHtml5Keywords, Kwargs, options);
    const std::string rtf = BufferBytes(document);
    std::string html;
    {
        py::gil_scoped_release unlocked;
        // Goes through the mail converter, not straight to the HTML5 one, since the options may
        // ask for the HTML or text that an e-mail body carries inside its RTF.
        html = mail::Convert(rtf, options);
    }
    // Decodes the page as UTF-8 and so needs the lock again, which the end of the block above has
    // taken back.
    return py::str(html);
}
#endif

#ifdef TARNOCK_HAVE_TEXT
// ---- to_text ---------------------------------------------------------------------

// What separates paragraphs, by the name Python passes.
struct ParagraphsName {
    const char* Name;
    text::TParagraphs Paragraphs;
};
// The one list of accepted names. ParagraphsArgument goes through it in order and returns at the
// first match, but its error message lists the names by hand.
constexpr ParagraphsName kParagraphsNames[] = {
    {"blank", text::TParagraphs::Blank},
    {"line", text::TParagraphs::Line},
};

// Checks for str before TextArgument for the same reason as StylesArgument: bytes would otherwise
// get through.
text::TParagraphs ParagraphsArgument(py::handle Value) {
    if (!PyUnicode_Check(Value.ptr())) WrongType("paragraphs", "str", Value);
    const std::string name = TextArgument("paragraphs", Value);
    for (const auto& p : kParagraphsNames)
        if (name == p.Name) return p.Paragraphs;
    throw py::value_error("paragraphs must be 'blank' or 'line', not '" + name + "'");
}

// Apart from paragraphs these are all switches read by BoolArgument, so links=1 raises TypeError
// where links=True is meant.
const TKeyword<text::TOptions> kTextKeywords[] = {
    {"paragraphs", [](text::TOptions& O, py::handle V) { O.Paragraphs = ParagraphsArgument(V); }},
    {"links", [](text::TOptions& O, py::handle V) { O.Links = BoolArgument("links", V); }},
    {"pictures", [](text::TOptions& O, py::handle V) { O.Pictures = BoolArgument("pictures", V); }},
    {"keep_hidden", [](text::TOptions& O, py::handle V) { O.KeepHidden = BoolArgument("keep_hidden", V); }},
    {"keep_comments", [](text::TOptions& O, py::handle V) { O.KeepComments = BoolArgument("keep_comments", V); }},
};

// The copy made under the lock is what text::Convert reads, so several threads can be in this
// function at once, each with its own document, options and result.
py::str ToText(const py::args& Args, const py::kwargs& Kwargs) {
    const py::handle document = DocumentArgument("to_text", Args, Kwargs);
    text::TOptions options;
    ApplyKeywords("to_text", kTextKeywords, Kwargs, options);
    const std::string rtf = BufferBytes(document);
    std::string result;
    {
        py::gil_scoped_release unlocked;
        result = text::Convert(rtf, options);
    }
    return py::str(result);
}
#endif

#ifdef TARNOCK_HAVE_MARKDOWN
// ---- to_markdown ------------------------------------------------------------------

const TKeyword<markdown::TOptions> kMarkdownKeywords[] = {
    {"images", [](markdown::TOptions& O, py::handle V) { O.Images = BoolArgument("images", V); }},
    {"keep_hidden", [](markdown::TOptions& O, py::handle V) { O.KeepHidden = BoolArgument("keep_hidden", V); }},
};

// Any failure before the lock is released is an argument error, TypeError or ValueError; a
// markdown::Error thrown by the conversion becomes tarnock.Error in the translator registered
// below.
py::str ToMarkdown(const py::args& Args, const py::kwargs& Kwargs) {
    const py::handle document = DocumentArgument("to_markdown", Args, Kwargs);
    markdown::TOptions options;
    ApplyKeywords("to_markdown", kMarkdownKeywords, Kwargs, options);
    const std::string rtf = BufferBytes(document);
    std::string md;
    {
        py::gil_scoped_release unlocked;
        md = markdown::Convert(rtf, options);
    }
    return py::str(md);
}
#endif

}  // namespace

PYBIND11_MODULE(_tarnock, m) {
    // The docstrings give the signatures: both calls take (*args, **kwargs).
    py::options signatures;
    // Without this pybind11 would put its own line, showing just *args and **kwargs, in front of
    // each docstring. The setting lasts as long as the object signatures, so that object has to
    // outlive the m.def calls below.
    signatures.disable_function_signatures();
    m.doc() =
        "RTF to HTML and text: the Tarnock component converter (convert), the HTML5 converter (to_html5) and\n"
        "the plain-text converter (to_text).";

    // One exception type for both converters' failures, with their message.
    static py::handle error = py::exception<Exception>(m, "Error").release();
    error.attr("__doc__") =
        "A conversion that failed: the input is not RTF, it was stopped, or the converter\n"
        "refused it. str(error) is the converter's message.";
    // Makes tracebacks say tarnock.Error, the name under which programs catch it, and not the name
    // of the inner extension module.
    error.attr("__module__") = "tarnock";
    // pybind11 keeps a translator as a plain function pointer, so the lambda cannot capture the
    // exception type and reaches it through the static handle. The handle was released from its
    // owner, so no destructor drops a Python reference after the interpreter has shut down.
    py::register_exception_translator([](std::exception_ptr p) {
        // Messages can quote bytes from the input, which need not be UTF-8. Decoding with
        // "replace" turns those into U+FFFD, where a strict decoding would raise
        // UnicodeDecodeError in place of the converter's message. Passing the size keeps text
        // after a NUL byte.
        auto raise = [](const std::string& Message) {
            auto text = py::reinterpret_steal<py::str>(
                PyUnicode_DecodeUTF8(Message.data(), py::ssize_t(Message.size()), "replace"));
            PyErr_SetObject(error.ptr(), text.ptr());
        };
        // An exception that matches no handler here leaves the lambda again, and pybind11 offers
        // it to its other translators. That is how the py::type_error and py::value_error of the
        // argument checks become TypeError and ValueError, and std::bad_alloc becomes MemoryError.
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Exception& e) {
            raise(e.Message());
#ifdef TARNOCK_HAVE_HTML5
        } catch (const html5::Error& e) {
            raise(e.what());
#endif
#ifdef TARNOCK_HAVE_TEXT
        } catch (const text::Error& e) {
            raise(e.what());
#endif
#ifdef TARNOCK_HAVE_MARKDOWN
        } catch (const markdown::Error& e) {
            raise(e.what());
#endif
        }
    });

    // The signature and its defaults are plain text that nothing compares with the code: names
    // come from kConvertKeywords, defaults from cli::TComponentSettings. The lone * holds because
    // DocumentArgument refuses a second positional argument.
    m.def("convert", &Convert,
          "convert(rtf, *, options=None, title='', template='', default_font='', default_size=10,\n"
          "        tab_width=0, body_options=[], head_tags=[], replace={}, meta_author='',\n"
          "        meta_content_type='text/html;CHARSET=iso8859-1', meta_description='',\n"
          "        meta_generator='', meta_keywords='') -> bytes\n\n"
          "Converts RTF bytes with the component converter. The result is the bytes the\n"
          "tarnock tool writes to a file: 8-bit HTML, every line ending in CR LF.\n"
          "rtf: bytes, bytearray or any C-contiguous buffer; text settings take str (as\n"
          "UTF-8) or bytes; options: option names as the tool's -O takes them (None: the\n"
          "tool's default set); template: the template text (with toUseTemplate); replace:\n"
          "{name: value} (with toReplaceStrings). Raises TypeError or ValueError for a bad\n"
          "argument and tarnock.Error when the conversion fails.");
    // Built once, at import, as an ordinary Python list. A program that changes it does not change
    // what options=None means, since OptionsArgument reads kDefaultOptions itself.
    m.attr("DEFAULT_OPTIONS") = [] {
        py::list names;
        for (int o = 0; o < kOptionCount; ++o)
            if (kDefaultOptions.Contains(TTarnockOption(o))) names.append(OptionName(TTarnockOption(o)));
        return names;
    }();
    m.attr("OPTIONS") = [] {
        py::list names;
        // Casting each number to an option relies on the enumeration running from 0 to
        // kOptionCount - 1 without gaps. The names come out in that order.
        for (int o = 0; o < kOptionCount; ++o) names.append(OptionName(TTarnockOption(o)));
        return names;
    }();
    m.attr("__version__") = TARNOCK_VERSION;  // the project's version, as PEP 440 writes it

#ifdef TARNOCK_HAVE_HTML5
    m.def("to_html5", &ToHtml5,
          "to_html5(rtf, *, fragment=False, styles='classes', images=True, headers=True, keep_hidden=False,\n"
          "         show_revisions=False, keep_comments=False, title='', fallback_title='', prefix='',\n"
          "         encapsulated='auto', allow_remote_images=False, content_images={}) -> str\n\n"
          "Converts RTF bytes with the HTML5 converter: a whole page, or with fragment=True\n"
          "the content of its body. styles: 'classes' (a style sheet), 'inline' or 'none'.\n"
          "headers=False leaves the page header and footer out. keep_comments=True writes\n"
          "the document's comments in a section after the body, linked like notes.\n"
          "prefix goes in front of every id and class (default: 't-' for a page, for a\n"
          "fragment 't', a hash of the document and '-').\n"
          "An e-mail body (Outlook's \\fromhtml1 or \\fromtext RTF, compressed or not) gives the\n"
          "sender's HTML or text, sanitized (encapsulated='auto'; 'html': only HTML; 'rtf':\n"
          "the RTF as written); its remote images load only with allow_remote_images=True;\n"
          "content_images maps a content id ('cid:' sources) to the picture's bytes.\n"
          "Raises TypeError or ValueError for a bad argument and tarnock.Error when the\n"
          "input is not RTF.");
    m.attr("HAVE_HTML5") = true;
#else
    // Set in both cases, so Python code can test the flag without an AttributeError. In a build
    // without this converter the function to_html5 does not exist at all.
    m.attr("HAVE_HTML5") = false;
#endif

#ifdef TARNOCK_HAVE_TEXT
    // As with convert, the defaults shown here are a copy; the ones in force are those of a new
    // text::TOptions.
    m.def("to_text", &ToText,
          "to_text(rtf, *, paragraphs='blank', links=False, pictures=False, keep_hidden=False,\n"
          "        keep_comments=False) -> str\n\n"
          "Converts RTF bytes to the text a reader sees, as tarnock --to text writes it.\n"
          "paragraphs: 'blank' (a blank line between paragraphs) or 'line' (one line break);\n"
          "links: a link's target after its text; pictures: '[picture]' where each is;\n"
          "keep_comments: the document's comments listed after the notes.\n"
          "Raises TypeError or ValueError for a bad argument and tarnock.Error when the\n"
          "input is not RTF.");
    m.attr("HAVE_TEXT") = true;
#else
    m.attr("HAVE_TEXT") = false;
#endif

#ifdef TARNOCK_HAVE_MARKDOWN
    // Listed here are the only two settings kMarkdownKeywords knows, so a keyword of to_html5 such
    // as styles raises TypeError.
    m.def("to_markdown", &ToMarkdown,
          "to_markdown(rtf, *, images=True, keep_hidden=False) -> str\n\n"
          "Converts RTF bytes to Markdown: CommonMark with GitHub's tables and\n"
          "strikethrough, footnotes as linked superscript numbers with the notes at the\n"
          "end, and the HTML5 converter's HTML for tables a pipe table cannot hold.\n"
          "Raises TypeError or ValueError for a bad argument and tarnock.Error when the\n"
          "input is not RTF.");
    m.attr("HAVE_MARKDOWN") = true;
#else
    m.attr("HAVE_MARKDOWN") = false;
#endif
}
