// Shift-JIS-aware path handling: normalisation against the working directory and the parts of a
// path. Separators are '\' and '/'; the second byte of a double-byte character is never one.
#pragma once

#include <string>
#include <string_view>

// Absolute path with '\' separators. A path that begins with two separators (network path),
// contains ':' (drive) or begins with one '\' or '/' (absolute on this system) is taken as it
// stands; any other path is resolved against the working-directory text, folding leading
// ".\" and "..\" parts. Finally every '/' character becomes '\'.
std::string NormalizePath(std::string_view path);

// Text after the last separator; the whole text when there is none.
std::string GetFileNamePart(std::string_view path);
// Text after the last '.' of the file-name part; "" when there is none.
std::string GetExtension(std::string_view path);
// Text before the last separator followed by '\' (no second '\' when it already ends in a
// separator); "" when there is no separator. "\a" gives "\".
std::string GetDirectoryPart(std::string_view path);

// A file name taken from outside data (a save) stays inside the folder it is joined to: it is not
// absolute (no leading separator, no drive or ':'), and no part of it is "..". The second byte of
// a double-byte character is never a separator. An empty name stays inside.
bool StaysInsideFolder(std::string_view name);

// The working-directory text: the process's current folder in engine form, ending in a separator.
// Filled from the platform on first use.
const std::string& WorkingDirectoryText();
// Replaces the working-directory text (a '\' is appended unless it ends in a separator).
// An empty text makes the next use ask the platform again.
void SetWorkingDirectoryText(std::string_view dir);
