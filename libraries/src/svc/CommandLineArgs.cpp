/*
 * The constructor copies the arguments after the program name into strings and passes them to
 * init, which fills the switch table that value reads.
 */
#include "CommandLineArgs.h"

namespace {

bool isSwitch(const zutl::String& arg) { return !arg.empty() && (arg[0] == '-' || arg[0] == '/'); }

}  // namespace

CommandLineArgs::CommandLineArgs(int argc, const char* const* argv)
{
    if (argc <= 0 || !argv)
        return;
    mProgramName = argv[0];
    std::vector<zutl::String> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(zutl::String(argv[i]));
    init(args);
}

CommandLineArgs::~CommandLineArgs() {}

void CommandLineArgs::init(const std::vector<zutl::String>& args)
{
    size_t i = 0;
    while (i < args.size()) {
        const zutl::String& arg = args[i];
        if (!isSwitch(arg)) {
            ++i;  // a loose word, or an empty argument, in switch position
            continue;
        }
        const zutl::String name = arg.substr(1);
        // A switch takes the next argument as its value only when that one is not itself a switch:
        // "-port 80 -v" stores port as "80" and v as empty, with i going 0, 2, 3.
        if (i + 1 < args.size() && !isSwitch(args[i + 1])) {
            mSwitches[name] = args[i + 1];
            i += 2;
        } else {
            mSwitches[name] = zutl::String();
            i += 1;
        }
    }
}

zutl::String CommandLineArgs::value(const zutl::String& name) const
{
    auto it = mSwitches.find(name);
    if (it == mSwitches.end())
        return zutl::String();
    return it->second;
}
