// Test helper: rewrites a settings file over and over, alternating two
// contents, until it is killed. Prints one byte once the first write is done.
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include "tests/storage/rewriter_contents.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // Never outlive a test that died before killing us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 3;
    const korvalix::PanelSettingsStore contents[2] = {korvalix::test::RewriterContent(0),
                                                      korvalix::test::RewriterContent(1)};
    for (int round = 1; round <= 100000; ++round) {
        if (!korvalix::WritePanelSettings(argv[1], contents[round % 2]))
            return 1;
        if (round == 1) {
            const char ready = '.';
            if (::write(STDOUT_FILENO, &ready, 1) != 1)
                return 1;
        }
    }
    return 0;
}
