// The extension module `tarnock._tarnock` behind the Python package `tarnock`
// (python/tarnock/__init__.py, which adds str input and the file functions):
// both converters for Python programs.
//
//   import tarnock
//   html = tarnock.convert(rtf_bytes, options=["usecss", "wraphtml"], title="Letter")   # bytes
//   page = tarnock.to_html5(rtf_bytes, fragment=True)                                  # str
//
// Each call converts on a converter of its own with the interpreter's lock
// released, so Python threads convert in parallel. Failures raise
// tarnock.Error with the converter's message; bad arguments raise ValueError.
#include "ComponentSteps.h"
#include "cTarnock.h"
#ifdef TARNOCK_HAVE_HTML5
#include "Html5.h"
#endif

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace tarnock;

namespace {

// convert() starts from the tool's settings (cli::kDefaultOptions and the
// default content type), so that convert(rtf, title=NAME) gives the bytes
// `tarnock NAME` writes.
using cli::kDefaultContentType;
using cli::kDefaultOptions;

// The bytes of any object with the buffer protocol (bytes, bytearray,
// memoryview), copied while the interpreter's lock is held.
std::string BufferBytes(const py::buffer& Buffer) {
    const py::buffer_info info = Buffer.request();
    if (info.ndim > 1 && info.strides.back() != info.itemsize)
        throw py::value_error("the RTF must be a contiguous buffer of bytes");
    return std::string(static_cast<const char*>(info.ptr), size_t(info.size * info.itemsize));
}

// Option names as the tool takes them: with or without "to", any letter case.
TTarnockOptions ParseOptions(const std::optional<std::vector<std::string>>& Names) {
    if (!Names) return kDefaultOptions;
    TTarnockOptions set;
    for (const std::string& name : *Names) {
        TTarnockOption option;
        if (!OptionFromName(name, option)) throw py::value_error("unknown option name '" + name + "'");
        set = set + option;
    }
    return set;
}

TStringList Lines(const std::vector<std::string>& Items) {
    TStringList list;
    for (const std::string& item : Items) list.Add(item);
    return list;
}

py::bytes Convert(const py::buffer& Rtf, const std::optional<std::vector<std::string>>& Options,
                  const std::string& Title, const std::string& Template, const std::string& DefaultFont,
                  int32_t DefaultSize, int32_t TabWidth, const std::vector<std::string>& BodyOptions,
                  const std::vector<std::string>& HeadTags, const py::dict& Replace, const std::string& MetaAuthor,
                  const std::string& MetaContentType, const std::string& MetaDescription,
                  const std::string& MetaGenerator, const std::string& MetaKeywords) {
    // The settings are gathered while the lock is held.
    cli::TComponentSettings call;
    std::string rtf = BufferBytes(Rtf);
    call.Options = ParseOptions(Options);
    try {
        TTarnock().SetOptions(call.Options);  // refuses toPictures and toHTMLTables
    } catch (const Exception& e) {
        throw py::value_error(e.Message());
    }
    call.Title = Title;
    call.Template = Template;
    call.DefaultFontName = DefaultFont;
    call.DefaultFontSize = DefaultSize;
    if (TabWidth > cli::kMaxTabWidth)
        throw py::value_error("tab_width must be at most " + std::to_string(cli::kMaxTabWidth) + ", not " +
                              std::to_string(TabWidth));
    call.TabWidth = TabWidth;
    call.BodyOptions = Lines(BodyOptions);
    call.Headtags = Lines(HeadTags);
    // In the dictionary's order: a replacement may act on an earlier one's result.
    for (const auto& [key, value] : Replace) {
        const auto name = key.cast<std::string>();
        if (name.empty() || name.find('=') != std::string::npos)
            throw py::value_error("a replacement needs a name without '=', not '" + name + "'");
        call.ReplaceStrings.Add(name + "=" + value.cast<std::string>());
    }
    call.MetaAuthor = MetaAuthor;
    call.MetaContentType = MetaContentType;
    call.MetaDescription = MetaDescription;
    call.MetaGenerator = MetaGenerator;
    call.MetaKeywords = MetaKeywords;
    std::string html;
    {
        py::gil_scoped_release unlocked;
        // The tool's own steps, so that the bytes are those it writes.
        html = cli::ConvertComponent(call, std::move(rtf));
    }
    return py::bytes(html);
}

#ifdef TARNOCK_HAVE_HTML5
// Style modes by the name Python passes.
struct StyleName {
    const char* Name;
    html5::TStyles Styles;
};
constexpr StyleName kStyleNames[] = {
    {"classes", html5::TStyles::Classes},
    {"inline", html5::TStyles::Inline},
    {"none", html5::TStyles::None},
};

py::str ToHtml5(const py::buffer& Rtf, bool Fragment, const std::string& Styles, bool Images, bool KeepHidden,
                const std::string& Title, const std::string& Prefix) {
    const std::string rtf = BufferBytes(Rtf);
    html5::TOptions options;
    options.Fragment = Fragment;
    const StyleName* style = nullptr;
    for (const auto& s : kStyleNames)
        if (Styles == s.Name) style = &s;
    if (!style) throw py::value_error("styles must be 'classes', 'inline' or 'none', not '" + Styles + "'");
    options.Styles = style->Styles;
    options.Images = Images;
    options.KeepHidden = KeepHidden;
    options.Title = Title;
    options.Prefix = Prefix;
    std::string html;
    {
        py::gil_scoped_release unlocked;
        html = html5::Convert(rtf, options);
    }
    return py::str(html);
}
#endif

}  // namespace

PYBIND11_MODULE(_tarnock, m) {
    m.doc() = "RTF to HTML: the Tarnock component converter (convert) and the HTML5 converter (to_html5).";

    // One exception type for both converters' failures, with their message.
    static py::handle error = py::exception<Exception>(m, "Error").release();
    error.attr("__doc__") =
        "A conversion that failed: the input is not RTF, it was stopped, or the converter\n"
        "refused it. str(error) is the converter's message.";
    error.attr("__module__") = "tarnock";
    py::register_exception_translator([](std::exception_ptr p) {
        auto raise = [](const std::string& Message) {
            auto text = py::reinterpret_steal<py::str>(
                PyUnicode_DecodeUTF8(Message.data(), py::ssize_t(Message.size()), "replace"));
            PyErr_SetObject(error.ptr(), text.ptr());
        };
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Exception& e) {
            raise(e.Message());
#ifdef TARNOCK_HAVE_HTML5
        } catch (const html5::Error& e) {
            raise(e.what());
#endif
        }
    });

    m.def("convert", &Convert, py::arg("rtf"), py::kw_only(), py::arg("options") = py::none(), py::arg("title") = "",
          py::arg("template") = "", py::arg("default_font") = "", py::arg("default_size") = 10,
          py::arg("tab_width") = 0, py::arg("body_options") = std::vector<std::string>(),
          py::arg("head_tags") = std::vector<std::string>(), py::arg("replace") = py::dict(),
          py::arg("meta_author") = "", py::arg("meta_content_type") = kDefaultContentType,
          py::arg("meta_description") = "", py::arg("meta_generator") = "", py::arg("meta_keywords") = "",
          "convert(rtf, *, options=None, title='', ...) -> bytes\n\n"
          "Converts RTF bytes with the component converter. The result is the bytes the\n"
          "tarnock tool writes to a file: 8-bit HTML, every line ending in CR LF.\n"
          "options: option names as the tool's -O takes them (None: the tool's default set);\n"
          "template: the template text (with toUseTemplate); replace: {name: value}\n"
          "(with toReplaceStrings). Raises tarnock.Error when the conversion fails.");
    m.attr("DEFAULT_OPTIONS") = [] {
        py::list names;
        for (int o = 0; o < kOptionCount; ++o)
            if (kDefaultOptions.Contains(TTarnockOption(o))) names.append(OptionName(TTarnockOption(o)));
        return names;
    }();
    m.attr("OPTIONS") = [] {
        py::list names;
        for (int o = 0; o < kOptionCount; ++o) names.append(OptionName(TTarnockOption(o)));
        return names;
    }();
    m.attr("__version__") = TARNOCK_VERSION;  // the project's version, as PEP 440 writes it

#ifdef TARNOCK_HAVE_HTML5
    m.def("to_html5", &ToHtml5, py::arg("rtf"), py::kw_only(), py::arg("fragment") = false,
          py::arg("styles") = "classes", py::arg("images") = true, py::arg("keep_hidden") = false,
          py::arg("title") = "", py::arg("prefix") = "",
          "to_html5(rtf, *, fragment=False, styles='classes', images=True, keep_hidden=False, title='', prefix='') -> "
          "str\n\n"
          "Converts RTF bytes with the HTML5 converter: a whole page, or with fragment=True\n"
          "the content of its body. styles: 'classes' (a style sheet), 'inline' or 'none'.\n"
          "prefix goes in front of every id and class (default: 't-' for a page, for a\n"
          "fragment 't', a hash of the document and '-').\n"
          "Raises tarnock.Error when the input is not RTF.");
    m.attr("HAVE_HTML5") = true;
#else
    m.attr("HAVE_HTML5") = false;
#endif
}
