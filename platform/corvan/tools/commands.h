// corvan-tool's commands; each returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace corvan::tool {

using Args = std::vector<std::string>;

int runList(const Args& args);
int runInfo(const Args& args);
int runRead(const Args& args);
int runWrite(const Args& args);
int runXml(const Args& args);
int runGrab(const Args& args);
int runDiagnose(const Args& args);
int runFeatures(const Args& args);
int runGet(const Args& args);
int runSet(const Args& args);
int runExecute(const Args& args);

// A number in decimal or 0x-hexadecimal; throws std::invalid_argument naming `what`.
unsigned long long parseNumber(const std::string& text, const char* what);

} // namespace corvan::tool
