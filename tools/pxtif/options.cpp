#include "options.h"

#include <cerrno>
#include <cstdlib>

bool takeOption(Arguments& args, const std::string& name, std::string* value, std::string* problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                *problem = name + " needs a value";
                args.erase(args.begin() + static_cast<long>(i));
                return false;
            }
            *value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return true;
        }
        if (args[i].rfind(name + "=", 0) == 0) {
            *value = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

std::vector<std::string> takeRepeatedOption(Arguments& args, const std::string& name, std::string* problem) {
    std::vector<std::string> values;
    std::string value;
    while (takeOption(args, name, &value, problem)) values.push_back(value);
    return values;
}

bool takeFlag(Arguments& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

bool parseInt32(const std::string& text, int32_t* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

std::string firstUnknownOption(const Arguments& args) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') return arg;
    }
    return "";
}
