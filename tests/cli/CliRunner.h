#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zv::test {

struct CliOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs zvsondrex-cli with `args` (in this process's environment, in `folder`
// when given) and collects what it printed and its exit status. A run that
// hangs is stopped after a minute and fails.
inline CliOutcome RunCliIn(const std::string& folder, const std::vector<std::string>& args) {
    auto quoted = [](const std::string& arg) {
        std::string text = "'";
        for (char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return text + "'";
    };
    const std::string errFile = ::testing::TempDir() + "zv-cli-err-" + std::to_string(getpid()) + ".txt";
    std::string command = folder.empty() ? std::string() : "cd " + quoted(folder) + " && ";
    command += "timeout 60 " + quoted(ZV_CLI);
    for (const auto& arg : args) command += " " + quoted(arg);
    command += " 2>" + quoted(errFile);
    CliOutcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    const int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    outcome.err = text.str();
    return outcome;
}

inline CliOutcome RunCliWith(const std::vector<std::string>& args) { return RunCliIn("", args); }

// The lines of `text` that start with `prefix`.
inline std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace zv::test
