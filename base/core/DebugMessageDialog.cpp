/*
 * Asks the developer to pick an option, first by running an external program and decoding its exit
 * code, then by a numbered prompt on the terminal if that code maps to no option. Labels and ids
 * sit in two parallel vectors, so one index serves both, and callers get back the id, not the
 * index. Terminal answers are read byte by byte up to a line feed or the end of input.
 */
#include "base/core/DebugMessageDialog.h"

#include "base/core/Exception.h"
#include "base/core/Process.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <string>

namespace base::core {

namespace {

// One line of the terminal without its line feed. *endOfInput tells an empty line from an input
// that has ended (nobody can answer any more).
String readAnswer(bool* endOfInput) {
    std::string bytes;
    *endOfInput = false;
    // Input that ends after "2" without a line feed still yields "2" with *endOfInput false; only
    // the next call, finding no bytes, reports the end.
    try {
        for (;;) {
            uint8_t byte = getIn()->readByte();
            if (byte == '\n')
                break;
            bytes.push_back(static_cast<char>(byte));
        }
    } catch (EOSException const&) {
        *endOfInput = bytes.empty();
    }
    return String(bytes);
}

// A failed parse leaves *choice as it was, because asInt32() throws before the assignment.
bool parseChoice(String const& answer, int* choice) {
    try {
        *choice = answer.asInt32(10);
        return true;
    } catch (NumberFormatException const&) {
        return false;
    }
}

} // namespace

void DebugMessageDialog::addOption(String const& label, int id) {
    mOptionLabels.push_back(label);
    mOptionIds.push_back(id);
}

int DebugMessageDialog::getDefaultOptionIndex() const {
    for (size_t i = 0; i < mOptionIds.size(); ++i) {
        if (mOptionIds[i] == mDefaultOptionId)
            return static_cast<int>(i);
    }
    return 0;
}

int DebugMessageDialog::show() {
    String command = getEnvVar(String("MESSAGE_DIALOG_COMMAND"), nullptr);
    if (command.isEmpty())
        command = String("qmessage");

    // An argument vector, never a shell line: the message and labels reach the program verbatim.
    std::vector<String> arguments;
    arguments.push_back(command);
    arguments.push_back(String("-geometry"));
    arguments.push_back(String(StringBuilder() + mWidth + "x" + mHeight));
    if (!mTitle.isEmpty()) {
        arguments.push_back(String("-title"));
        arguments.push_back(String(StringBuilder(mTitle) + " (pid = " + getProcessId() + ")"));
    }
    arguments.push_back(String("-buttons"));
    // The loop drops the result of each +, so it relies on the operator appending to labels
    // itself.
    StringBuilder labels;
    for (size_t i = 0; i < mOptionLabels.size(); ++i) {
        if (i > 0)
            labels + ",";
        labels + mOptionLabels[i];
    }
    arguments.push_back(String(labels));
    // getDefaultOptionIndex() falls back to 0, which is a valid index only when there is at least
    // one label.
    if (mHasDefaultOption && !mOptionLabels.empty()) {
        arguments.push_back(String("-default"));
        arguments.push_back(mOptionLabels[static_cast<size_t>(getDefaultOptionIndex())]);
    }
    arguments.push_back(mMessage);

    // Exit code 102 gives index 1, the second option; a code of 1 gives -100 and falls through to
    // the terminal.
    int index = execAndWait(arguments) - 101;
    if (index >= 0 && index < static_cast<int>(mOptionIds.size()))
        return mOptionIds[static_cast<size_t>(index)];
    getError()->writeLine(String(StringBuilder(command) + " returned a bad exit code"));
    return showInTerminal();
}

int DebugMessageDialog::showInTerminal() {
    OutputStream* out = getOut();
    if (!mTitle.isEmpty())
        out->writeString(String(StringBuilder(mTitle) + "\n\n"));
    out->writeLine(mMessage);

    int optionCount = static_cast<int>(mOptionIds.size());
    bool endOfInput = false;
    // With fewer than two options there is nothing to choose, so whatever is typed is ignored.
    if (optionCount < 2) {
        out->writeLine("Press enter to continue");
        out->flush();
        readAnswer(&endOfInput);
        return optionCount == 0 ? 0 : mOptionIds[0];
    }
    for (;;) {
        for (int i = 0; i < optionCount; ++i)
            out->writeLine(String(StringBuilder("    ") + (i + 1) + ": " + mOptionLabels[static_cast<size_t>(i)]));
        out->flush();
        String answer = readAnswer(&endOfInput);
        // With the input gone nobody can answer; asking again would loop for ever. Take what an empty
        // answer would give, or else the first option.
        if (endOfInput)
            return mHasDefaultOption ? mDefaultOptionId : mOptionIds[0];
        if (answer.isEmpty() && mHasDefaultOption)
            return mDefaultOptionId;
        int choice = 0;
        // Choices are shown from 1: of three options, "3" returns mOptionIds[2], while "0" and "4"
        // ask again.
        if (parseChoice(answer, &choice) && choice >= 1 && choice <= optionCount)
            return mOptionIds[static_cast<size_t>(choice - 1)];
        out->writeLine("Please enter a valid choice");
    }
}

} // namespace base::core
