#!/usr/bin/python3
"""The main job's demo, inside the harness with the local service running: installs the client into the prefix's
"C:\\Program Files\\Velkaro", signs in with the service's demo account by clicking and typing as a user would,
accelerates for a while, stops, quits, and uninstalls with Tamsel.exe, saving a screenshot of every step. It uses
the programs through the same helpers as the end-to-end test (userdrive.py).

    demo.py PROGRAMS_DIR SHOTS_DIR SECONDS_TO_RUN
"""

import os
import sys
import time

from userdrive import (MAIN_ACCELERATING, Client, Service, Shots, client_log, finish_uninstaller, folder_empty,
                       install_client, log, start_uninstall, start_uninstaller, wait_for)


def main():
    programs, shots_dir, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    shots = Shots(shots_dir)
    service = Service()
    install = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Program Files", "Velkaro")
    install_client(programs, install)
    log(f"demo: installed into {install}")
    # The driver library stand-in keeps its driver and rule state in a file, as the kernel would.
    client = Client(install, os.path.join(os.path.dirname(shots_dir), "demo-client.log"),
                    {"VELKARO_PROXYSDK_STATE": "C:\\velkaro-proxysdk.state"}, service)
    client.start()
    # Start-up opens the sign-in window by itself.
    client.window("注册登录")
    shots.take("main-window")
    client.sign_in("demo", "demo123", on_invisible=lambda problem: log(f"demo: {problem}"))
    wait_for("the remaining time", lambda: service.answered("/Speed/User/getServerTime"))
    shots.take("signed-in")
    log("demo: signed in as demo")

    # "一键加速": acceleration with the default line, through the engine and driver stand-ins.
    client.click("acc_btn", "the acceleration starting", client.accelerating())
    wait_for("the acceleration to start", lambda: service.answered("/Speed/Server/successUp"), 60)
    shots.take("accelerating")
    log(f"demo: accelerating for {seconds} s")
    time.sleep(seconds)  # the demo's running time, not a wait for anything
    client.click("stop_acc_btn", "the acceleration stopping", client.stopping(), MAIN_ACCELERATING)
    wait_for("the acceleration to stop", lambda: service.answered("/Speed/Server/endUp"), 60)
    shots.take("stopped")
    client.quit()
    log("demo: the client's log:\n" + "\n".join(client_log(install).splitlines()[-20:]))

    program, wizard = start_uninstaller(install, os.path.join(os.path.dirname(shots_dir), "demo-uninstaller.log"))
    shots.take("uninstaller")
    start_uninstall(wizard)
    wait_for("the installation folder to be emptied", lambda: folder_empty(install), 60)
    shots.take("uninstalled")
    finish_uninstaller(program, wizard)
    left = os.listdir(install) if os.path.exists(install) else []
    log(f"demo: uninstalled; left in the folder: {left or 'nothing'}; screenshots in {shots.folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
