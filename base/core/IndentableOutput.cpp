#include "base/core/IndentableOutput.h"

#include "base/core/ProcessStart.h"

namespace base::core {

IndentationSettings const* IndentationSettings::getDefault() {
    static IndentationSettings const DEFAULT;
    return &DEFAULT;
}

IndentableOutput::IndentableOutput(OutputStream* output) : IndentableOutput(output, nullptr) {}

IndentableOutput::IndentableOutput(OutputStream* output, IndentationSettings const* settings)
    : mOutput(output), mSettings(settings ? settings : IndentationSettings::getDefault()) {}

IndentableOutput::~IndentableOutput() = default;

void IndentableOutput::close() {
    mOutput->close();
}

void IndentableOutput::flush() {
    mOutput->flush();
}

void IndentableOutput::setSettings(IndentationSettings const* settings) {
    mSettings = settings ? settings : IndentationSettings::getDefault();
}

void IndentableOutput::indentMargin() {
    mMargin += mSettings->indentWidth;
}

void IndentableOutput::unindentMargin() {
    if (mMargin > mSettings->indentWidth)
        mMargin -= mSettings->indentWidth;
    else
        mMargin = 1;
}

int IndentableOutput::getNextTabColumn(int column) const {
    int tabWidth = mSettings->tabWidth;
    return column + tabWidth - ((column - 1) % tabWidth);
}

void IndentableOutput::printCharacter(Char c) {
    switch (c.getValue()) {
    case 10:
        printCharacterImpl(c);
        ++mLine;
        ++mNewLinesSinceOutput;
        mColumn = 1;
        ++mPosition;
        break;
    case 9:
        printCharacterImpl(c);
        mColumn = getNextTabColumn(mColumn);
        ++mPosition;
        break;
    case 32:
        printCharacterImpl(c);
        ++mColumn;
        ++mPosition;
        break;
    default:
        ensureIndentedToColumn(mMargin);
        printCharacterImpl(c);
        mLastOutputChar = c;
        mNewLinesSinceOutput = 0;
        mLastOutputLine = mLine;
        mLastOutputPosition = mPosition;
        mLastOutputColumn = mColumn;
        ++mColumn;
        ++mPosition;
        break;
    }
}

void IndentableOutput::printCharacterImpl(Char c) {
    mOutput->writeChar(c);
}

void IndentableOutput::printText(String const& text) {
    uint64_t length = text.getLength();
    for (uint64_t i = 0; i < length; ++i)
        printCharacter(text.getCharAt(i));
}

void IndentableOutput::printLine(String const& text) {
    printText(text);
    printNewLine();
}

void IndentableOutput::printSpace() {
    printCharacter(Char(32u));
}

void IndentableOutput::ensureSpace() {
    if (mPosition == 1 || mPosition != mLastOutputPosition + 1)
        return;
    printSpace();
}

void IndentableOutput::printNewLine() {
    printCharacter(Char(10u));
}

void IndentableOutput::printNewLines(int count) {
    for (int i = 0; i < count; ++i)
        printNewLine();
}

void IndentableOutput::ensureNewLines(int count) {
    if (mNewLinesSinceOutput < count)
        printNewLines(count - mNewLinesSinceOutput);
}

void IndentableOutput::ensureNewLine() {
    ensureNewLines(1);
}

void IndentableOutput::ensureIndentedToColumn(int column) {
    if (mColumn >= column)
        return;
    if (mSettings->useTabs) {
        for (int stop = getNextTabColumn(mColumn); stop <= column; stop = getNextTabColumn(mColumn)) {
            printCharacterImpl(Char(9u));
            ++mPosition;
            mColumn = stop;
        }
    }
    while (mColumn < column) {
        printCharacterImpl(Char(32u));
        ++mPosition;
        ++mColumn;
    }
}

namespace {

struct DefaultIndentationAtStart {
    DefaultIndentationAtStart() { IndentationSettings::getDefault(); }
};
DefaultIndentationAtStart const defaultIndentationAtStart QUENDA_AT_PROCESS_START(2);

} // namespace

} // namespace base::core
