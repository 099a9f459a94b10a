// The error box of the scenario language and the line numbering of the joined text.
#include <algorithm>
#include <string>

#include "adv/script/adv_script.h"
#include "core/base/messages.h"
#include "platform/sys/sys.h"

int32_t CAdvScript::GetLineNumber(const char* position) const {
    const char* start = text_.data();
    if (position <= start + 4) return 1;
    // Line feeds before the byte ahead of the position; a line feed two bytes ahead does not
    // count either.
    size_t end = static_cast<size_t>(position - start) - 1;
    end = std::min<size_t>(end, textLength_);
    if (position[-2] == '\n') --end;
    const auto count =
        std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), uint32_t(end)) - lineFeeds_.begin();
    return static_cast<int32_t>(count) + 1;
}

const char* CAdvScript::GetLineStart(int32_t resumeNumber) const {
    const char* start = text_.data();
    if (resumeNumber <= 2) return start;
    const size_t feed = size_t(resumeNumber) - 2;  // the (r - 2)-th line feed, counted from 1
    if (feed > lineFeeds_.size()) return start + textLength_;
    return start + lineFeeds_[feed - 1] + 1;
}

int32_t CAdvScript::LocateLine(int32_t joinedLine, std::string& file) const {
    file.clear();
    // The last file that starts before the line (a file without a final line break continues
    // into the next one's first line, which then counts as the next file's).
    auto it = std::upper_bound(fileRecords_.begin(), fileRecords_.end(), joinedLine,
                               [](int32_t line, const ScenarioFileRecord& r) { return line <= r.firstLine; });
    if (it == fileRecords_.begin()) return joinedLine;
    --it;
    file = ShownPath(it->path);
    return joinedLine - it->firstLine;
}

void CAdvScript::ReportError(const char* message) {
    const char* start = text_.data();
    const char* cur = readPtr_ - 1;  // the current character
    std::string file;
    const int32_t line = LocateLine(GetLineNumber(cur), file);

    // The source text: the line before when the current character starts a line, else the
    // current line up to the current character; near the text start, the text from its start.
    const char* from = start;
    const char* to = cur;
    if (readPtr_ > start + 4) {
        if (readPtr_[-2] == '\n') to = readPtr_ - 2;
        from = to;
        while (from > start && from[-1] != '\n') --from;
    }
    if (to > from && to[-1] == '\r') --to;
    const std::string source(from, static_cast<size_t>(std::max<ptrdiff_t>(0, to - from)));
    ShowFatalError("ERROR : %s(%d行目)\n[%s]\n%s.\n", file.c_str(), line, message, source.c_str());
    // The box goes, the stopped script stays: the window says so, and where, until it is closed.
    plat::ScreenLog("スクリプトが止まりました: " + file + "(" + std::to_string(line) + "行目) [" + message +
                    "]");
    runFlag_ = 0;
}
