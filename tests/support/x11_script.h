// The window tests' python scripts on a virtual X server: the program
// started with its output gathered, xdotool at hand, the run's end passed
// on as the script's own, and the command that runs a script under
// xvfb-run.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_close.h"

namespace morvek_test {

// The script's start: `p` runs the script's arguments (the program, then
// its own arguments), its standard output gathered line by line in `lines`;
// `tool` calls xdotool; `window` is for the caller to find.
inline constexpr const char* kX11ProgramStart =
    "import ctypes, os, signal, subprocess, sys, threading, time\n"
    "p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)\n"
    "lines = []\n"
    "def read():\n"
    "    for line in p.stdout:\n"
    "        lines.append(line)\n"
    "reader = threading.Thread(target=read)\n"
    "reader.start()\n"
    "def tool(*args):\n"
    "    return subprocess.run(['xdotool', *args], capture_output=True, text=True).stdout\n"
    "window = None\n";

// `close()` (the close request), then `finish(how=close)`: `how` ends the
// run where the window was found, else SIGINT does; the program's status
// and output become the script's.
inline const std::string kX11Finish = std::string(kX11CloseWindow) +
                                      "def finish(how=close):\n"
                                      "    if window:\n"
                                      "        how()\n"
                                      "    else:\n"
                                      "        lines.append('no game window\\n')\n"
                                      "        p.send_signal(signal.SIGINT)\n"
                                      "    try:\n"
                                      "        p.wait(timeout=300)\n"
                                      "    except subprocess.TimeoutExpired:\n"
                                      "        p.kill()\n"
                                      "        p.wait()\n"
                                      "        lines.append('still running 300 s after the close request\\n')\n"
                                      "    reader.join()\n"
                                      "    err = p.stderr.read()\n"
                                      "    sys.stdout.write(''.join(lines))\n"
                                      "    sys.stderr.write(err)\n"
                                      "    sys.exit(p.returncode if p.returncode >= 0 else 100 - p.returncode)\n";

// What a window test needs on the machine.
inline bool have_x11_tools() {
    for (const char* tool : {"xvfb-run", "python3", "xdotool"})
        if (!have_tool(tool)) return false;
    return true;
}

// `command` on a fresh 1280 × 800 virtual screen. Each test program
// searches for a free display from a number of its own: two xvfb-runs that
// pick one number at the same moment can both start a server, and the one
// started last takes the display's socket from the other's programs (their
// next connection is refused).
inline std::vector<std::string> under_xvfb(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"xvfb-run", "-a", "-n", std::to_string(1000 + getpid() % 30000),
                                     "-s", "-screen 0 1280x800x24"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// `python3 -c SCRIPT ARGS…` on a fresh 1280 × 800 virtual screen.
inline std::vector<std::string> x11_script(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return under_xvfb(argv);
}

}  // namespace morvek_test
