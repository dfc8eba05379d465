#pragma once
// Small helpers the benchmark and check programs share: their command line, wall-clock timing
// and the median of runs.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace plenwick::bench {

// A program's command line, read one argument at a time before anything else is made (an
// application object above all, so that none of it needs a display):
//
//     bench::CommandLine arguments(argc, argv, "usage: plenwick-x-bench [--runs N] PATH...\n");
//     while (arguments.next()) {
//         if (arguments.is("--runs"))
//             runs = arguments.count();
//         else if (arguments.isOperand())
//             paths.push_back(arguments.current());
//         else
//             arguments.unknown();
//     }
//
// "--help" or "-h" prints the usage on standard output and ends the program with 0. An argument
// the program does not take, a switch without its value or a value that is no fit number prints
// one line saying so and the usage on standard error and ends the program with 2.
class CommandLine {
public:
    CommandLine(int argc, char** argv, std::string usage) : m_argc(argc), m_argv(argv), m_usage(std::move(usage))
    {
        if (m_usage.empty() || m_usage.back() != '\n')
            m_usage += '\n';
        const char* name = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
        m_program = name ? name + 1 : argc > 0 ? argv[0] : "";
    }

    // Moves to the next argument; false when there is none. Answers "--help" itself.
    bool next()
    {
        if (++m_index >= m_argc)
            return false;
        m_switch = m_index;
        if (is("--help") || is("-h")) {
            std::fputs(m_usage.c_str(), stdout);
            std::exit(0);
        }
        return true;
    }

    const char* current() const { return m_argv[m_index]; }
    bool is(const char* name) const { return std::strcmp(current(), name) == 0; }
    // An argument that is no switch: a path, a name.
    bool isOperand() const { return current()[0] != '-'; }

    // The next argument, as a value of the switch last met (one that takes two calls it twice).
    const char* value()
    {
        if (m_index + 1 >= m_argc)
            fail(std::string(m_argv[m_switch]) + " needs a value");
        return m_argv[++m_index];
    }

    // The value as a whole number of at least `minimum`.
    int count(int minimum = 1)
    {
        const char* text = value();
        const std::string name = m_argv[m_switch];
        int number = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, number);
        if (error != std::errc() || stop != end || number < minimum)
            fail(name + " takes a whole number of at least " + std::to_string(minimum) + ", not \"" + text + "\"");
        return number;
    }

    // The value as a number of at least 0.
    double number()
    {
        const char* text = value();
        const std::string name = m_argv[m_switch];
        double number = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, number);
        if (error != std::errc() || stop != end || !(number >= 0))
            fail(name + " takes a number of at least 0, not \"" + text + "\"");
        return number;
    }

    // The current argument is none the program takes.
    [[noreturn]] void unknown()
    {
        fail(std::string(isOperand() ? "unexpected argument \"" : "unknown option \"") + current() + "\"");
    }

    // Ends the program with 2 after `problem`, one line, and the usage on standard error.
    [[noreturn]] void fail(const std::string& problem) const
    {
        std::fprintf(stderr, "%s: %s\n%s", m_program, problem.c_str(), m_usage.c_str());
        std::exit(2);
    }

private:
    int m_argc;
    char** m_argv;
    std::string m_usage;
    const char* m_program;
    int m_index = 0;
    int m_switch = 0;
};

// The wall-clock seconds `work` takes.
template <typename Work>
double secondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    std::forward<Work>(work)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace plenwick::bench
