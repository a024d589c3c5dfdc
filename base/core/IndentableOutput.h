// A column-aware printer for indented text (JSON, text dumps). It tracks position, line and column,
// and writes indentation lazily: the margin is reached only when the first visible character of a
// line is printed, so blank lines carry no trailing blanks. Visible means anything other than line
// feed, tab and space. One thread at a time.
#pragma once

#include "base/core/Char.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>

namespace base::core {

class IndentationSettings {
public:
    IndentationSettings() = default;
    IndentationSettings(int32_t tabWidth, int32_t indentWidth, bool useTabs)
        : tabWidth(tabWidth), indentWidth(indentWidth), useTabs(useTabs) {}

    // Tab width 4, indent width 4, tabs.
    static IndentationSettings const* getDefault();

    int32_t tabWidth = 4; // at least 1
    int32_t indentWidth = 4;
    bool useTabs = true;
};

class IndentableOutput : public Object {
public:
    explicit IndentableOutput(OutputStream* output);
    // Null settings select the default ones. The settings are not owned and must outlive this object.
    IndentableOutput(OutputStream* output, IndentationSettings const* settings);
    ~IndentableOutput() override;

    virtual void close();
    virtual void flush();
    virtual void setSettings(IndentationSettings const* settings);
    virtual int getPosition() const { return mPosition; }
    virtual int getLine() const { return mLine; }
    virtual int getColumn() const { return mColumn; }
    virtual int getMargin() const { return mMargin; }
    virtual void setMargin(int margin) { mMargin = margin; }
    virtual void indentMargin();
    virtual void unindentMargin();
    // The next tab stop after column; a column that is itself a stop gives the next one.
    virtual int getNextTabColumn(int column) const;
    virtual int getLastOutputPosition() const { return mLastOutputPosition; }
    virtual int getLastOutputLine() const { return mLastOutputLine; }
    virtual int getLastOutputColumn() const { return mLastOutputColumn; }
    virtual Char getLastOutputChar() const { return mLastOutputChar; }
    virtual void printCharacter(Char c);
    // The raw write of one character in the output stream's encoding; everything written passes here.
    virtual void printCharacterImpl(Char c);
    virtual void printText(String const& text);
    virtual void printLine(String const& text);
    virtual void printSpace();
    // A space only right after a visible character.
    virtual void ensureSpace();
    virtual void printNewLine();
    virtual void printNewLines(int count);
    // Line feeds only as far as fewer than count were written since the last visible character.
    virtual void ensureNewLines(int count);
    virtual void ensureNewLine();
    virtual void ensureIndentedToColumn(int column);

    IndentationSettings const* getSettings() const { return mSettings; }

private:
    SmartPtr<OutputStream> mOutput;
    IndentationSettings const* mSettings;
    int32_t mPosition = 1;
    int32_t mColumn = 1;
    int32_t mLine = 1;
    int32_t mMargin = 1;
    int32_t mNewLinesSinceOutput = 1;
    int32_t mLastOutputPosition = 0;
    int32_t mLastOutputLine = 0;
    int32_t mLastOutputColumn = 0;
    Char mLastOutputChar;
};

} // namespace base::core
