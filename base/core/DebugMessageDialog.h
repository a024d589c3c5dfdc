// A question to the developer with a few labelled answers, asked through an external dialog program
// ("qmessage", or the program named by MESSAGE_DIALOG_COMMAND, found on the PATH) and, when that program
// is missing or gives a bad answer, on the terminal (getOut / getIn). Used by the assertion handling.
// The program gets "-geometry WxH [-title T] -buttons L1,L2,... [-default L] message" and answers with
// the exit code 101 + the index of the chosen label. Any thread, one dialog at a time per object.
#pragma once

#include "base/core/String.h"

#include <cstdint>
#include <vector>

namespace base::core {

class DebugMessageDialog {
public:
    void setTitle(String const& title) { mTitle = title; }
    String const& getTitle() const { return mTitle; }
    void setMessage(String const& message) { mMessage = message; }
    String const& getMessage() const { return mMessage; }
    void setSize(int width, int height) {
        mWidth = width;
        mHeight = height;
    }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    void addOption(String const& label, int id);
    void setDefaultOptionId(int id) {
        mDefaultOptionId = id;
        mHasDefaultOption = true;
    }
    int getDefaultOptionId() const { return mDefaultOptionId; }
    bool hasDefaultOption() const { return mHasDefaultOption; }
    // The index of the first option with the default id; 0 when none matches or there are no options.
    int getDefaultOptionIndex() const;

    // The chosen option's id. Throws ProcessException when the dialog program was ended by a signal.
    int show();
    int showInTerminal();

private:
    String mTitle;
    String mMessage;
    std::vector<String> mOptionLabels;
    std::vector<int32_t> mOptionIds;
    int32_t mWidth = 400;
    int32_t mHeight = 300;
    bool mHasDefaultOption = false;
    int32_t mDefaultOptionId = 0;
};

} // namespace base::core
