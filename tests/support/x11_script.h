// The window tests' python scripts on a virtual X server: the program
// started with its output gathered, xdotool at hand, the run's end passed
// on as the script's own, and the command that runs a script under
// a virtual X server.
#pragma once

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
    // A fault in the script ends the program too: else the reader below
    // waits on its output for as long as the test allows.
    "def ended(kind, value, trace):\n"
    "    p.kill()\n"
    "    sys.__excepthook__(kind, value, trace)\n"
    "sys.excepthook = ended\n"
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
    for (const char* tool : {"Xvfb", "python3", "xdotool"})
        if (!have_tool(tool)) return false;
    return true;
}

// Starts an X server on the first free display (the server takes its
// display's lock itself and says which it took, so two tests starting at one
// moment never share one), runs the command there and passes on its status.
// The server and the command end with this script, also when it is killed.
// The server never resets: by default it resets whenever its last client
// leaves, and a client connecting meanwhile is refused, so a test that
// closes one window and opens the next would find no X server.
inline constexpr const char* kXvfbRun =
    "import ctypes, os, signal, subprocess, sys\n"
    "libc = ctypes.CDLL(None, use_errno=True)\n"
    "def with_me():\n"
    "    libc.prctl(1, signal.SIGKILL)\n"
    "ready, told = os.pipe()\n"
    "server = subprocess.Popen(['Xvfb', '-displayfd', str(told), '-nolisten', 'tcp', '-noreset', '-screen', '0', '1280x800x24'],\n"
    "                          pass_fds=(told,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,\n"
    "                          stderr=subprocess.PIPE, preexec_fn=with_me)\n"
    "os.close(told)\n"
    "number = b''\n"
    "while not number.endswith(b'\\n'):\n"
    "    chunk = os.read(ready, 64)\n"
    "    if not chunk: break\n"
    "    number += chunk\n"
    "if not number.strip().isdigit():\n"
    "    server.kill()\n"
    "    sys.stderr.write('Xvfb did not start: ' + server.stderr.read().decode(errors='replace'))\n"
    "    sys.exit(99)\n"
    "server.stderr.close()\n"
    "env = dict(os.environ, DISPLAY=':' + number.strip().decode())\n"
    "env.pop('XAUTHORITY', None)\n"
    "command = subprocess.Popen(sys.argv[1:], env=env, preexec_fn=with_me)\n"
    "status = command.wait()\n"
    "server.terminate()\n"
    "server.wait()\n"
    "sys.exit(status if status >= 0 else 128 - status)\n";

// `command` on a fresh 1280 × 800 virtual screen.
inline std::vector<std::string> under_xvfb(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"python3", "-c", kXvfbRun};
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
