/*
 * Picks options out of an argument list and parses their values. The take functions erase what
 * they recognise from the caller's list, so a command first takes each option it knows, then calls
 * firstUnknownOption, and treats the rest as positional. Errors are left in a problem text that
 * the caller tests and reports; nothing is printed here.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace {

// The name must end the argument or be followed by "=", so "--page" matches "--page=3" but not
// "--pages=3".
bool isOption(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

}  // namespace

bool takeOption(Arguments& args, const std::string& name, std::string* value, std::string* problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (!isOption(args[i], name)) continue;
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                *problem = name + " needs a value";
                args.erase(args.begin() + static_cast<long>(i));
                return false;
            }
            *value = args[i + 1];
            // The argument after the name is taken as its value whatever it looks like, even when
            // it starts with a dash.
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else {
            *value = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
        }
        // Everything before i has already failed to match, so the search for a second use starts
        // at i. An earlier problem is kept.
        for (size_t j = i; j < args.size(); ++j) {
            if (isOption(args[j], name) && problem->empty()) *problem = name + " is given twice";
        }
        return true;
    }
    return false;
}

std::vector<std::string> takeRepeatedOption(Arguments& args, const std::string& name, std::string* problem) {
    std::vector<std::string> values;
    // The index moves on only past arguments that stay; after an erase, i already points at the
    // next one.
    for (size_t i = 0; i < args.size();) {
        if (!isOption(args[i], name)) {
            ++i;
            continue;
        }
        if (args[i] != name) {
            values.push_back(args[i].substr(name.size() + 1));
            args.erase(args.begin() + static_cast<long>(i));
        } else if (i + 1 < args.size()) {
            values.push_back(args[i + 1]);
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else {
            *problem = name + " needs a value";
            args.erase(args.begin() + static_cast<long>(i));
        }
    }
    return values;
}

bool takeFlag(Arguments& args, const std::string& name) {
    bool found = false;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<long>(i));
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

bool parseInt32(const std::string& text, int32_t* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The end test refuses trailing text such as "12x", and errno catches numbers too large even
    // for long long. On failure *value keeps what it had, so callers can set a default first.
    if (errno != 0 || end == nullptr || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

std::string firstUnknownOption(const Arguments& args) {
    for (const std::string& arg : args) {
        // A lone "-" passes because it stands for a standard stream; a negative number such as
        // "-5" counts as an option.
        if (arg.size() > 1 && arg[0] == '-') return arg;
    }
    return "";
}

bool takePage(Arguments& args, int32_t* page, bool* given, std::string* problem) {
    std::string text;
    *given = takeOption(args, "--page", &text, problem);
    // An absent option is no error and leaves *page at the caller's default; a missing value also
    // gets here, but with problem set.
    if (!*given) return problem->empty();
    if (!parseInt32(text, page)) {
        *problem = "--page takes a page number, not '" + text + "'";
        return false;
    }
    return problem->empty();
}
