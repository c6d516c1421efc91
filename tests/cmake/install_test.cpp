// `cmake --install` of this build into a temporary prefix: the camera's
// layout, binaries that find the kit beside them rather than in the build
// tree, and an installed program that runs there from its defaults alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "zu_process.h"
#include "zu_program_home.h"
#include "zu_program_run.h"

namespace {

using zutest::ChildProgram;
using zutest::ProgramHome;

const std::vector<std::string> kPrograms = {"MotionWarden", "Contraflow", "AssetRemoved", "Tripbeam", "AreaBreach"};
const std::vector<std::string> kWebPrograms = {"applyConfig", "takePicture", "listFrameSizes"};

// Runs a host program (never through the emulator) to its end; answers its
// exit status and what it wrote.
int runHost(const std::string& path, const std::vector<std::string>& args, std::string& output)
{
    zutest::SpawnOptions options;
    options.native = true;
    ChildProgram child;
    if (!child.start(path, args, options))
        return -1;
    const int status = child.wait(zutest::kProgramWaitMs);
    output = child.output() + child.errors();
    return status;
}

// Installs this build under the home's root, so that the installed
// MotionWarden folder is the home's own (CS_APP_HOME).
void install(const ProgramHome& home)
{
    ASSERT_TRUE(home.ok());
    std::string output;
    ASSERT_EQ(0, runHost(ZU_CMAKE, {"--install", ZU_BUILD_DIR, "--prefix", home.root()}, output)) << output;
}

// The RUNPATH and RPATH entries of an ELF file's dynamic section, as
// readelf shows them.
std::vector<std::string> searchPaths(const std::string& file)
{
    std::string output;
    EXPECT_EQ(0, runHost(ZU_READELF, {"-d", file}, output)) << output;
    std::vector<std::string> paths;
    for (const char* tag : {"Library runpath: [", "Library rpath: ["}) {
        const std::string t = tag;
        for (size_t at = output.find(t); at != std::string::npos; at = output.find(t, at + 1)) {
            const size_t start = at + t.size();
            paths.push_back(output.substr(start, output.find(']', start) - start));
        }
    }
    return paths;
}

bool isRegularFile(const std::string& path, bool executable)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!executable || (st.st_mode & S_IXUSR) != 0);
}

// One install serves every check: a build's install is hundreds of MiB.
TEST(InstalledTree, HoldsTheCameraLayoutAndRunsThereWithoutTheBuild)
{
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(install(home));
    const std::string root = home.root();

    // Each program in its folder with its defaults, the web programs in its
    // html folder, and the kit in lib/; every RUNPATH names only the prefix.
    EXPECT_TRUE(isRegularFile(root + "/lib/libsdk.so", false));
    EXPECT_EQ(std::vector<std::string>(), searchPaths(root + "/lib/libsdk.so"));
    for (const std::string& program : kPrograms) {
        SCOPED_TRACE(program);
        const std::string folder = root + "/" + program;
        EXPECT_TRUE(isRegularFile(folder + "/" + program, true));
        EXPECT_EQ(std::vector<std::string>{"$ORIGIN/../lib"}, searchPaths(folder + "/" + program));

        std::string installed, source;
        EXPECT_TRUE(zutest::readTextFile(folder + "/html/default_settings_xml.txt", installed));
        ASSERT_TRUE(zutest::readTextFile(std::string(ZU_SOURCE_DIR) + "/apps/" + program + "/default_settings_xml.txt",
                                         source));
        EXPECT_EQ(source, installed);

        for (const std::string& web : kWebPrograms) {
            SCOPED_TRACE(web);
            EXPECT_TRUE(isRegularFile(folder + "/html/" + web, true));
            EXPECT_EQ(std::vector<std::string>{"$ORIGIN/../../lib"}, searchPaths(folder + "/html/" + web));
        }
    }

    // MotionWarden from its defaults alone, with the installed folder as its
    // home, on a short synthetic scene, and no library path that could reach
    // the build.
    const std::vector<std::string> noLibraryPath = {"LD_LIBRARY_PATH="};
    std::vector<std::string> kitEnv = noLibraryPath;
    kitEnv.push_back("CSDK_SIM_PACE=0");
    kitEnv.push_back(zutest::crossingScene(20, 300));
    const std::string output = zutest::runToTheSceneEnd(home.home() + "/MotionWarden", home, kitEnv);
    EXPECT_NE(std::string::npos, output.find("No custom settings, loading default xml.")) << output;

    // A web program from its html folder, as a web server starts it.
    zutest::SpawnOptions options;
    options.env = home.environment(noLibraryPath);
    options.workDir = home.html();
    ChildProgram sizes;
    ASSERT_TRUE(sizes.start(home.html() + "/listFrameSizes", {}, options));
    EXPECT_EQ(0, sizes.wait(zutest::kProgramWaitMs)) << sizes.errors();
    EXPECT_NE(std::string::npos, sizes.output().find("[{\"resolution\": \"160x120\", \"default\": true }"))
        << sizes.output();
}

}  // namespace
