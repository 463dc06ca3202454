// What the converter needs of the platform's rich edit controls. The Qt
// controls in qtplatform/ implement these; tests may implement them with fakes.
#pragma once

#include <iosfwd>
#include <string>

namespace tarnock {

// A rich edit control as a source of content.
class TRichEditContent {
public:
    virtual ~TRichEditContent() = default;
    // Writes the control's whole content into Stream: RTF, or the raw text
    // when the control is in plain-text mode. Errors are Exceptions.
    virtual void SaveContentToStream(std::ostream& Stream) = 0;
};

// A data-aware rich edit control as a source of content: the value of the
// field it is linked to.
class TDBRichEditContent {
public:
    virtual ~TDBRichEditContent() = default;
    // Whether the control is linked to a field at all.
    virtual bool HasField() const = 0;
    // The linked field's value as a string, exactly as stored.
    virtual std::string FieldAsString() const = 0;
};

}  // namespace tarnock
