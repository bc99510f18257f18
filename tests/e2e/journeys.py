#!/usr/bin/python3
"""A user's journeys end to end on the installed programs, inside the harness (its own network, X display, Wine
prefix and local service, so no other test can disturb it): first start and sign-in, the line window, mode 1 from
start to stop with its heartbeat, the account pages, the service ending an acceleration, a killed engine, a killed
client, and the uninstaller. Each step is checked through what the programs leave behind, and screenshotted.

    journeys.py BUILD_DIR WORLD_DIR SHOTS_DIR [JOURNEY...]
BUILD_DIR holds the programs to install (the shipped i686 build, or the x86_64 one); WORLD_DIR the harness's state for this test.
JOURNEYs (method names, e.g. uninstall_while_accelerating) run those journeys alone, after the installation.
"""

import contextlib
import glob
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from userdrive import (  # noqa: E402
    CLIENT_KEY, LINES, MAIN, MAIN_ACCELERATING, MAIN_SIGNED_IN, POLL_SECONDS, SIGN_IN, UNINSTALLER, UNINSTALL_KEY,
    Client, Program, Service, Shots, Layout, Window, call_log, Changes, click_expecting, click_point, client_log,
    closes, dominant_colour, exit_code, file_digest, finish_uninstaller, find_windows, folder_empty, grab, ink_columns,
    ink_extent, install_client, log, press_keys, reg_query, reg_values, shown_windows, shows_text_of_length,
    start_program, start_uninstall, start_uninstaller, state_file, type_into, wait_for, wait_window, wait_window_gone,
    windows_path, wine, world_commands, world_processes, WaitTimeout)
import first_sight_stop  # noqa: E402

# The line window builds one 50-pixel row per line and mode, in the order of the service's list: 101 mode 1,
# 101 mode 2, then 102 mode 1 (华南联通专线, entrance port 18602).
CHOSEN_LINE, CHOSEN_MODE, CHOSEN_ROW, CHOSEN_PORT = 102, 1, 2, 18602
# The first line of the service's list: an account that chose no line accelerates on it.
DEFAULT_LINE = 101
# Its mode 2, the second row. Mode 2's route file asks for no route ("black"): Wine shows no VPN adapter to route
# through, and the VPN itself is what the journey follows.
MODE2_LINE, MODE2_ROW = 101, 1
MODE2_ROUTE_FILE = "black\r\n"
ROW_WIDTH, ROW_HEIGHT = 480, 50
# Heartbeats every 10 s instead of the seeded 300, so that one arrives within the test.
PING_SECONDS = 10
NEW_PASSWORD = "demo456"
CARD = "VK-DEMO-MONTH-0001"
CARD_SECONDS = 30 * 86400
NEW_USER, NEW_USER_PASSWORD = "e2euser01", "e2epass01"
SAVED_ACCOUNT_KEY = CLIENT_KEY + r"\appinfo"


# The uninstaller's message box (335 x 255, built in code): a 40-pixel title row, the message, and a 50-pixel button
# row with its buttons centred; one button, or two with a 20-pixel gap.
UNINSTALLER_BOX = Layout("""<Window size="335,255"><VerticalLayout>
                  <HorizontalLayout height="40" /><HorizontalLayout />
                  <HorizontalLayout height="50"><Control /><Button name="ok_btn" width="100" height="30" /><Control />
                  </HorizontalLayout></VerticalLayout></Window>""")
UNINSTALLER_QUESTION = Layout("""<Window size="335,255"><VerticalLayout>
                  <HorizontalLayout height="40" /><HorizontalLayout />
                  <HorizontalLayout height="50"><Control /><Button name="ok_btn" width="100" height="30" />
                  <Control width="20" /><Button name="cancel_btn" width="100" height="30" /><Control />
                  </HorizontalLayout></VerticalLayout></Window>""")
# A file of the user's at the root of the drive, which a tampered uninstall entry must not reach.
ROOT_CANARY = "velkaro-e2e-canary.txt"
# A desktop shortcut that the entry names, in a folder of the test's own (the prefix's desktop may be the host user's).
HELD_SHORTCUT = "C:\\velkaro-e2e-desktop\\Korvessa.lnk"


# How long the wizard's program is held at its window's first sight: longer than a window needs to settle.
WIZARD_HELD_S = 1.5
# Longer than the system double-click time (500 ms by default).
STOP_CLICK_PAUSE_S = 1.0


def remove_file(path):
    """Deletes a file if it is there."""
    with contextlib.suppress(FileNotFoundError):
        os.remove(path)


def still_runs(pid):
    """Whether a child process (adopted ones included) still runs a second later; one that has ended is reaped."""
    try:
        exit_code(pid, timeout=1)
    except WaitTimeout:
        return True
    return False


def shown_front_to_back():
    """The shown top-level windows (xdotool's ids), the front one first: the X server's stacking order, which is the
    order the user sees them in."""
    shown = set(shown_windows())
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, timeout=20).stdout
    # xwininfo lists the root's children front to back.
    stacked = [str(int(xid, 16)) for xid in re.findall(r"^\s+(0x[0-9a-f]+)\s", tree, re.M)]
    return [xid for xid in stacked if xid in shown]


def tray_icons():
    """Wine's own notification area, the window "Wine System Tray" that it shows where the desktop has none, and the
    centres of its icons in it, left to right (the order they were added in): found on its picture, as icons on a
    plain background in a row below the caption."""
    xid = wait_for("Wine's notification area", lambda: shown_windows("^Wine System Tray$"))[0]
    tray = Window(xid, None, "Wine's notification area")
    tray.taken = tray.geometry()
    x, y, width, height = tray.taken
    # The icons' row: 16-pixel icons, their middle 12 pixels above the window's bottom edge.
    row = height - 12
    pixels = grab((x, y + row, x + width, y + row + 1))[0]
    background = pixels[width - 6]
    columns = [column for column in range(3, width - 6) if pixels[column] != background]
    icons = []
    for column in columns:
        if icons and column == icons[-1][1] + 1:
            icons[-1][1] = column
        else:
            icons.append([column, column])
    assert icons, "Wine's notification area shows no icon"
    return tray, [((left + right) // 2, row) for left, right in icons]


class Holder:
    """The holder of a program (first_sight_stop.py) and its lines, each read with a deadline: a holder that is late
    or ends fails the step at once, under its own name."""

    def __init__(self, process):
        self.process = process
        self._buffer = b""

    def read(self, what, timeout, program=None, too_late=None):
        """The holder's next line, which tells what; while program's window is awaited, a program that has ended
        fails at once (Program.fail_if_ended), and so does a line that can only come too late (too_late() tells why,
        when nothing more came from the holder)."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buffer:
            if time.monotonic() > deadline:
                raise AssertionError(f"the holder (first_sight_stop.py) did not tell {what} within {timeout} s")
            if program is not None:
                program.fail_if_ended(what)
            if not select.select([self.process.stdout], [], [], POLL_SECONDS)[0]:
                late = too_late() if too_late else None
                if late:
                    raise AssertionError(f"the holder (first_sight_stop.py) has not told {what}, and {late}")
            else:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    raise AssertionError(f"the holder (first_sight_stop.py) ended with exit code "
                                         f"{self.process.wait(timeout=30)} before it told {what}")
                self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode().strip()

    def expect(self, line, what, timeout):
        told = self.read(what, timeout)
        assert told == line, f"the holder (first_sight_stop.py) told {told!r} instead of {what}"


class Only:
    """The journeys main() runs, but only those named (with the installation, which every journey starts from), in
    main()'s order; the others are passed over."""

    def __init__(self, journeys, names):
        unknown = [name for name in names if not callable(getattr(journeys, name, None))]
        if unknown:
            raise SystemExit(f"e2e: no journey named {', '.join(unknown)}")
        self._journeys = journeys
        self._names = set(names) | {"prepare"}

    def __getattr__(self, name):
        found = getattr(self._journeys, name)
        if callable(found) and name not in self._names:
            return lambda: log(f"--- {name}: not chosen")
        return found


class Journeys:
    def __init__(self, build, world, shots):
        self.build = build
        self.install = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Program Files", "Velkaro")
        self.outside_file = os.path.join(os.path.dirname(self.install), "velkaro-e2e-neighbour.txt")
        self.world = world
        self.shots = Shots(shots)
        self.last_stop_click = 0.0
        self.service = Service()
        standins = os.path.join(world, "standins")
        os.makedirs(standins, exist_ok=True)
        self.sdk_log = os.path.join(standins, "proxysdk.log")
        self.sdk_state = os.path.join(standins, "proxysdk.state")
        self.torv_log = os.path.join(standins, "torv.log")
        for path in (self.sdk_log, self.sdk_state, self.torv_log):
            if os.path.exists(path):
                os.remove(path)
        # The stand-ins log their calls and keep the driver state where the test reads them; the driver pair is
        # left to the client's own rule.
        self.env = {"VELKARO_PROXYSDK_LOG": windows_path(self.sdk_log),
                    "VELKARO_PROXYSDK_STATE": windows_path(self.sdk_state),
                    "VELKARO_TORV_LOG": windows_path(self.torv_log)}
        self.client = Client(self.install, os.path.join(world, "client.out"), self.env, self.service)
        # Checks that fail without stopping the journey (text typed but not visible): the run fails at the end.
        self.failed_checks = []

    # ---- helpers ---------------------------------------------------------------------------------------------------

    @contextlib.contextmanager
    def step(self, name):
        log(f"--- {name}")
        started = time.monotonic()
        try:
            yield
        except BaseException:
            self.shots.take(f"{name}-FAILED")
            raise
        self.shots.take(name)
        log(f"    passed in {time.monotonic() - started:.1f} s")

    def type_into(self, window, name, text):
        type_into(window, name, text, on_invisible=self.fail_check)

    def fail_check(self, problem):
        log(f"    CHECK FAILED: {problem}")
        self.shots.take("check-failed")
        self.failed_checks.append(problem)

    def assert_log(self, text, timeout=30):
        wait_for(f"log2.log to say {text!r}", lambda: text in client_log(self.install), timeout)

    def assert_requests(self, what, path, count=1, code=10001, timeout=30, **form):
        """Waits until the service has answered at least count requests of path with code (and these fields)."""
        def answered():
            found = self.service.answered(path, code, **form)
            return found if len(found) >= count else None

        return wait_for(f"{what} ({path} answered {code}, {count}x)", answered, timeout)

    def rules(self):
        return [value for key, value in state_file(self.sdk_state) if key == "rule"]

    def vpn_up(self):
        return ("vpn", "1") in state_file(self.sdk_state)

    def engine_pids(self):
        return world_processes("Torv.exe")

    def sdk_calls(self, name):
        return [line for line in call_log(self.sdk_log) if line[0] == name]

    def uncovered(self, name):
        """The screen rectangle of a main window control, less the rows that the sign-in window, centred on the main
        window, covers while it is open."""
        left, top, right, bottom = MAIN.rect(name)
        x, y, _, height = self.client.main.geometry()
        return (x + left, y + top, x + right, y + min(bottom, (height - SIGN_IN.size[1]) // 2))

    def offers_sign_in(self):
        """Whether the panel shows its sign-in button, filled with the skin's accent colour (normal, hot or
        pushed: #F89921, #FFAD45, #D9801A)."""
        red, green, blue = dominant_colour(grab(self.uncovered("login_btn")))
        return red >= 0xD0 and 0x70 <= green <= 0xC0 and blue <= 0x60

    def panel_signed_in(self):
        """Waits for the panel to show an account: no sign-in button, and the account's name and its remaining time
        drawn into their labels."""
        self.client.main.layout = MAIN_SIGNED_IN
        wait_for("the panel to show the account and its remaining time",
                 lambda: not self.offers_sign_in() and
                 all(ink_columns(grab(self.client.main.screen_rect(label))) >= 10
                     for label in ("account_lab", "remain_time_lab")), 20)

    def panel_names(self, account):
        """Waits for the panel to name the account: the account details the client last had from the service are
        that account's (a new account's nickname is its name), and its label shows a name as long as that one, in
        the skin's font 3 (15 pixels)."""
        def held():
            details = self.service.answered("/Speed/User/getUser")
            return details[-1]["reply"]["payload"]["nickname"] if details else None

        label = self.client.main.screen_rect("account_lab")
        try:
            wait_for(f"the client to hold the account {account}", lambda: held() == account, 10)
            wait_for(f"the panel to show a name as long as {account!r}",
                     lambda: shows_text_of_length(grab(label), len(account), 15), 10)
        except WaitTimeout as failure:
            raise AssertionError(f"{failure}: the client holds {held()!r}, the name on the panel spans "
                                 f"{ink_extent(grab(label))} columns") from None
        log(f"    the panel names {account}: its ink spans {ink_extent(grab(label))} columns")

    def wait_accelerating(self, starts, line=CHOSEN_LINE):
        """Waits for the start of the starts-th acceleration on line: the engine runs, the rules are set, the service
        has the start report."""
        self.assert_requests("the start report", "/Speed/Server/successUp", starts, line_id=line)
        wait_for("the engine program to run", self.engine_pids)
        wait_for("the redirection rules", self.rules)

    def wait_clean_stop(self, ends):
        """Waits for the end of acceleration number ends: the end report (the service's session ended), no engine and
        no rule."""
        self.assert_requests("the end report", "/Speed/Server/endUp", ends, line_id=CHOSEN_LINE)
        assert self.session(ends)["ended_at"] is not None, f"the service's session {ends} is still open"
        wait_for("the engine program to end", lambda: not self.engine_pids())
        wait_for("the redirection rules to be cleared", lambda: not self.rules())
        assert not self.vpn_up(), "a VPN is up after the stop"

    def session(self, number):
        """The service's record of acceleration number number of this run."""
        return sorted(self.service.table("sessions"), key=lambda row: row["session_id"])[number - 1]

    def press_accelerate(self, starts, line=CHOSEN_LINE):
        # The client takes a click on "一键加速" within the double-click time of a stop click as part of that click
        # (a triple click on "停止加速" must not start again); a person starting anew pauses longer than that.
        pause = STOP_CLICK_PAUSE_S - (time.monotonic() - self.last_stop_click)
        if pause > 0:
            time.sleep(pause)
        self.client.click("acc_btn", "the acceleration starting", self.client.accelerating())
        self.wait_accelerating(starts, line)

    # ---- journeys --------------------------------------------------------------------------------------------------

    def prepare(self):
        with self.step("install"):
            self.service.call("/reset", {})
            self.service.call("/settings", {"pingtime": PING_SECONDS})
            self.service.call("/files", {"route": MODE2_ROUTE_FILE})
            install_client(self.build, self.install)
            with open(self.outside_file, "w") as f:
                f.write("a file of the user next to the installation folder\n")
            self.outside_digest = file_digest(self.outside_file)
            assert reg_query(UNINSTALL_KEY, view32=True) is not None, "the uninstall entry was not registered"

    def first_start_and_sign_in(self):
        with self.step("first-start"):
            self.client.start()
            self.assert_requests("the start-up configuration", "/Speed/Config/getConfig")
            self.client.window("注册登录")
            wait_for("the panel to offer signing in", self.offers_sign_in, 10)
            self.assert_log("账号或密码为空，需要手动登录")
        with self.step("sign-in"):
            self.client.sign_in("demo", "demo123", on_invisible=self.fail_check)
            self.assert_requests("the sign-in", "/Speed/User/login", username="demo")
            self.assert_requests("the account's details", "/Speed/User/getUser")
            remaining = self.assert_requests("the remaining time", "/Speed/User/getServerTime")
            assert int(remaining[-1]["reply"]["payload"]["lefttime_stamp"]) > 29 * 86400
            self.panel_signed_in()
            # The account name, its password and the token are kept, encrypted, for the next start.
            saved = reg_values(SAVED_ACCOUNT_KEY) or {}
            assert saved.get("user") and saved.get("pwd") and len(saved) == 3, f"the sign-in is not saved: {saved}"

    def choose_line(self):
        with self.step("line-window"):
            line_label = self.client.main.screen_rect("line_info_lab")
            label_before = grab(line_label)
            lines = self.client.click_opening("line_sel_btn", "线路选择", LINES)
            self.assert_requests("the line list", "/Speed/Server/getLines")
            # Every line and mode of the service has its row, and no more: four lines, six rows.
            wait_for("the six line rows to show",
                     lambda: all(ink_columns(grab(self.row_rect(lines, row))) >= 20 for row in range(6)), 20)
            assert ink_columns(grab(self.row_rect(lines, 6))) == 0, "a seventh line row shows"
        with self.step("line-chosen"):
            self.click_row(lines, CHOSEN_ROW)
            click_expecting(lines, "close_btn", "the line window closing", closes(lines))
            # The panel names the chosen line and mode.
            wait_for("the panel to show the chosen line", lambda: grab(line_label) != label_before, 10)

    @staticmethod
    def row_rect(window, row):
        left, top, _, _ = window.screen_rect("line_list_tile")
        return (left, top + row * ROW_HEIGHT, left + ROW_WIDTH, top + (row + 1) * ROW_HEIGHT)

    def accelerate_mode1(self):
        with self.step("mode1-started"):
            self.press_accelerate(1)
            self.assert_requests("the line's details", "/Speed/Server/getLineInfo", line_id=CHOSEN_LINE,
                                 mode=CHOSEN_MODE)
            started = [line for line in call_log(self.torv_log) if line[0] == "Start"]
            assert started and str(CHOSEN_PORT) in started[-1], f"the engine was not given the line: {started}"
            # A client on 64-bit Windows, 32-bit or not, hands over the 64-bit driver pair alone.
            _, proxy32, proxy64, process32, process64 = self.sdk_calls("InitDriver")[-1]
            assert (proxy32, process32) == ("(null)", "(null)") and proxy64.endswith("64.sys") and \
                process64.endswith("64.sys"), f"the driver pair handed over: {proxy32, proxy64, process32, process64}"
            assert self.sdk_calls("InsertProcessForPot"), "no redirection rule was asked for"
        with self.step("mode1-heartbeat"):
            # The first heartbeat goes with the start report, the next ones every PING_SECONDS.
            self.assert_requests("the heartbeats", "/Speed/Server/pingLink", count=2, line_id=CHOSEN_LINE,
                                 mode=CHOSEN_MODE)
        with self.step("mode1-stopped"):
            self.client.click("stop_acc_btn", "the acceleration stopping", self.client.stopping(), MAIN_ACCELERATING)
            self.last_stop_click = time.monotonic()
            self.wait_clean_stop(1)
            assert self.session(1)["pings"] >= 2, f"the service counted {self.session(1)['pings']} heartbeats"
            assert self.sdk_calls("DeleteRuleAll"), "the rules were not cleared through the driver library"

    def service_ends_acceleration(self):
        with self.step("service-ends-acceleration"):
            self.press_accelerate(2)
            # The line closes while it is in use: the service refuses the heartbeats with the code that ends an
            # acceleration.
            self.service.call("/lines", {"line_id": CHOSEN_LINE, "enabled": False})
            self.assert_requests("the refused heartbeat", "/Speed/Server/pingLink", code=10015)
            box = self.client.wait_box("线路已关闭，请选择其他线路")
            self.wait_clean_stop(2)
            self.shots.take("service-ends-acceleration-message")
            self.client.dismiss(box)
            self.service.call("/lines", {"line_id": CHOSEN_LINE, "enabled": True})

    def engine_killed(self):
        with self.step("engine-killed"):
            self.press_accelerate(3)
            for pid in self.engine_pids():
                os.kill(pid, signal.SIGKILL)
            self.assert_log("加速器组件意外终止")
            box = self.client.wait_box("加速器组件意外终止")
            self.wait_clean_stop(3)
            self.shots.take("engine-killed-message")
            self.client.dismiss(box)

    def change_password(self):
        with self.step("change-password"):
            self.client.click("user_opt", "the account page")
            window = self.client.click_opening("change_pwd_btn", "修改密码")
            self.type_into(window, "new_pwd_edit", NEW_PASSWORD)
            self.client.press(window, "reset_pwd_btn", "/Speed/User/setPassword")
            self.assert_requests("the new password", "/Speed/User/setPassword", password=NEW_PASSWORD)
            box = self.client.wait_box("密码修改成功")
            self.client.dismiss(box)
            wait_window_gone("the password window to close", window)

    def recharge(self):
        with self.step("recharge"):
            expiry = self.account("demo")["expires_at"]
            label = self.client.main.screen_rect("remain_time_lab")
            before = grab(label)
            window = self.client.click_opening("recharge_btn2", "卡密充值")
            self.type_into(window, "recharge_code_edit", CARD)
            self.client.press(window, "recharge_btn", "/Speed/Recharge/payCard")
            self.assert_requests("the recharge card", "/Speed/Recharge/payCard", card_code=CARD)
            box = self.client.wait_box("充值成功")
            self.client.dismiss(box)
            wait_window_gone("the recharge window to close", window)
            grown = self.account("demo")["expires_at"]
            assert grown - expiry == CARD_SECONDS, f"the card added {grown - expiry} s"
            wait_for("the remaining time on the panel to grow", lambda: grab(label) != before, 20)
            times = self.service.answered("/Speed/User/getServerTime")
            assert int(times[-1]["reply"]["payload"]["lefttime_stamp"]) > 59 * 86400, times[-1]["reply"]

    def account(self, name):
        return next(row for row in self.service.table("accounts") if row["username"] == name)

    def sign_out(self):
        with self.step("sign-out"):
            self.client.click("login_out_btn", "the panel offering to sign in", self.offers_sign_in)
            # The name stays for the next sign-in; the password and the token go.
            saved = reg_values(SAVED_ACCOUNT_KEY) or {}
            kept = {name for name, data in saved.items() if data}
            assert kept == {"user"}, f"signing out kept {sorted(kept)} of the saved sign-in"

    def register(self):
        with self.step("register"):
            self.client.click("acc_opt", "the acceleration page", layout=MAIN)
            window = self.client.click_opening("register_btn", "注册登录", layout=MAIN)
            self.type_into(window, "register_account_edit", NEW_USER)
            self.type_into(window, "register_pwd_edit", NEW_USER_PASSWORD)
            self.type_into(window, "register_verify_pwd_edit", NEW_USER_PASSWORD)
            self.client.press(window, "register_btn", "/Speed/User/register")
            self.assert_requests("the new account", "/Speed/User/register", username=NEW_USER)
            wait_window_gone("the register window to close", window)
            assert self.account(NEW_USER)["expires_at"] > time.time(), "the new account has no trial time"
            self.panel_signed_in()
            self.panel_names(NEW_USER)

    def client_killed_and_restarted(self):
        with self.step("client-killed"):
            # The new account has chosen no line: the line the signed-out account chose is not carried over.
            self.press_accelerate(1, DEFAULT_LINE)
            self.client.kill()
            assert self.engine_pids() and self.rules(), "the killed client's engine and rules should be left over"
            assert self.session(4)["ended_at"] is None, "a killed client cannot have reported the end"
        with self.step("client-restarted-clean"):
            cleared_before = len(self.sdk_calls("DeleteRuleAll"))
            self.client.start()
            wait_for("start-up to end the left-over engine", lambda: not self.engine_pids())
            wait_for("start-up to clear the left-over rules", lambda: not self.rules())
            assert len(self.sdk_calls("DeleteRuleAll")) > cleared_before
            # The saved sign-in signs the new account in again by itself.
            self.assert_requests("the saved sign-in", "/Speed/User/getUser", count=3)
            self.panel_signed_in()

    def vpn_left_by_killed_client(self):
        """Mode 2 brings a VPN up; a client killed while accelerating leaves it, and the next start removes it."""
        with self.step("mode2-killed"):
            self.choose_row(MODE2_ROW)
            self.client.click("acc_btn", "the acceleration starting", self.client.accelerating())
            # The second start on this line (the killed client's was the first).
            self.assert_requests("the start report", "/Speed/Server/successUp", 2, line_id=MODE2_LINE)
            wait_for("the VPN to come up", self.vpn_up)
            self.client.kill()
            assert self.vpn_up(), "the killed client's VPN should be left over"
            assert self.session(5)["ended_at"] is None, "a killed client cannot have reported the end"
        with self.step("mode2-restarted-clean"):
            removed_before = len(self.sdk_calls("DeleteVpn"))
            self.client.start()
            wait_for("start-up to remove the left-over VPN", lambda: not self.vpn_up())
            assert len(self.sdk_calls("DeleteVpn")) > removed_before, "the VPN went, but not through DeleteVpn"
            self.assert_requests("the saved sign-in", "/Speed/User/getUser", count=4)
            self.panel_signed_in()

    def choose_row(self, row):
        """Chooses a row of the line window and closes the window."""
        lines = self.client.click_opening("line_sel_btn", "线路选择", LINES)
        wait_for("the line rows to show", lambda: ink_columns(grab(self.row_rect(lines, row))) >= 20, 20)
        self.click_row(lines, row)
        click_expecting(lines, "close_btn", "the line window closing", closes(lines))

    def click_row(self, lines, row):
        left, top, _, _ = LINES.rect("line_list_tile")
        area = (left, top + row * ROW_HEIGHT, left + ROW_WIDTH, top + (row + 1) * ROW_HEIGHT)
        click_expecting(lines, ((area[0] + area[2]) // 2, (area[1] + area[3]) // 2), "the chosen row to be marked",
                        Changes(lines, area))

    def quit_client(self):
        with self.step("client-quit"):
            self.client.quit()
            self.assert_log("客户端正常关闭")

    def uninstall(self):
        with self.step("uninstaller"):
            program, wizard = start_uninstaller(self.install, os.path.join(self.world, "uninstaller.out"))
            start_uninstall(wizard)
            wait_for("the installation folder to be emptied", lambda: folder_empty(self.install), 60)
            wait_for("the uninstall entry to go", lambda: reg_query(UNINSTALL_KEY, view32=True) is None)
            wait_for("the client's settings to go", lambda: reg_query(CLIENT_KEY) is None)
            assert file_digest(self.outside_file) == self.outside_digest, "a file outside the folder changed"
        with self.step("uninstalled"):
            finish_uninstaller(program, wizard)

    def uninstall_wizard_held_at_first_sight(self):
        """The wizard's process stopped the moment its X window is created, before the wizard shows it at (0,0) and
        centres it, and continued after WIZARD_HELD_S, as a loaded machine may hold it: the window shows and moves
        only after the hold, the wizard is taken once it has settled where it was centred, and the click on its
        button lands and starts the uninstall."""
        with self.step("uninstall-wizard-held-at-first-sight"):
            self.reinstall()
            stopper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "first_sight_stop.py")
            holder = Holder(subprocess.Popen([sys.executable, stopper, "卸载向导", str(WIZARD_HELD_S)],
                                             stdout=subprocess.PIPE))
            try:
                holder.expect("ready", "that it watches the windows", 10)
                program = start_program(self.install, "Tamsel.exe", os.path.join(self.world, "uninstaller.out"))
                stopped = holder.read("the wizard's stop at its window's creation", 60, program,
                                      lambda: find_windows("^卸载向导$", UNINSTALLER.size) and "the wizard shows")
                held = re.fullmatch(r"stopped (\d+) window (\d+) at (-?\d+),(-?\d+) (shown|unshown)", stopped)
                assert held, f"the holder did not stop the wizard: {stopped!r}"
                holder.expect("continued", "the wizard's continuation", WIZARD_HELD_S + 5)
                wizard = wait_window("the uninstaller", "^卸载向导$", UNINSTALLER, timeout=60, logs=self.install,
                                     program=program)
                after = []
                while not after or after[-1] != "done":
                    after.append(holder.read("the wizard's window shown and moved after the hold",
                                             first_sight_stop.WATCH_SECONDS + 5))
            finally:
                holder.process.kill()
                holder.process.wait(timeout=30)
            at_stop = (int(held.group(3)), int(held.group(4)))
            log(f"    the wizard was held at its window's creation, {held.group(5)} at {at_stop[0]},{at_stop[1]}; "
                f"after the hold: {', '.join(after[:-1]) or 'nothing'}; taken at {wizard.taken}")
            assert held.group(2) == str(int(wizard.xid)), \
                f"the holder stopped window {held.group(2)}, not the wizard's ({wizard.xid})"
            # Before the centring: the window was not shown at the stop, and reached where it was taken only after
            # it, shown there or moved there (Wine maps it before or after it centres it).
            assert held.group(5) == "unshown", "the hold came after the wizard had shown its window"
            taken = f"{wizard.taken[0]},{wizard.taken[1]}"
            assert wizard.taken[:2] != at_stop and {f"shown at {taken}", f"moved to {taken}"} & set(after), \
                f"the wizard was not centred after the hold: at the stop {at_stop}, after it {after}, " \
                f"taken at {wizard.taken}"
            # The wizard as it was taken once its program went on: centred and painted.
            self.shots.take("uninstall-wizard-held-taken")
            start_uninstall(wizard)
            wait_for("the installation folder to be emptied", lambda: folder_empty(self.install), 60)
            finish_uninstaller(program, wizard)

    # ---- the uninstaller in a hostile world ------------------------------------------------------------------------

    def reinstall(self):
        install_client(self.build, self.install)
        assert reg_query(UNINSTALL_KEY, view32=True) is not None, "the uninstall entry was not registered"

    def start_uninstaller_only(self):
        """Starts Tamsel.exe from the installation folder with the stand-ins' logs; its process."""
        return start_program(self.install, "Tamsel.exe", os.path.join(self.world, "uninstaller.out"), self.env)

    def uninstaller_box(self, what, layout=UNINSTALLER_BOX, program=None):
        return wait_window(what, "^卸载向导$", layout, timeout=60, logs=self.install, program=program)

    def uninstaller_log(self):
        return client_log(self.install)

    def uninstall_tampered_entry(self):
        root = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        # The step checks that no log appears at the root of the drive: one left by an earlier run in this reused
        # prefix must not fail it, nor stand for this run's.
        remove_file(os.path.join(root, "log2.log"))
        with self.step("uninstall-tampered-entry"):
            self.reinstall()
            canary = os.path.join(root, ROOT_CANARY)
            with open(canary, "w") as f:
                f.write("a file of the user at the root of the drive\n")
            # The list names the canary too, as an old or altered list might.
            listed = os.path.join(self.install, "Tamsel.dat")
            with open(listed) as f:
                names = f.read().strip()
            with open(listed, "w") as f:
                f.write(names[:-1] + f',{{"name":"{ROOT_CANARY}"}}]\n')
            wine("reg", "add", UNINSTALL_KEY, "/v", "UninstallString", "/t", "REG_SZ", "/d", "C:\\Tamsel.exe", "/f",
                 "/reg:32", check=True)
            program = self.start_uninstaller_only()
            box = self.uninstaller_box("the refusal of the tampered entry", program=program)
            self.shots.take("uninstall-tampered-entry-message")
            assert not find_windows("^卸载向导$", UNINSTALLER.size), "the uninstaller offered to uninstall"
            click_expecting(box, "ok_btn", "the refusal closing", closes(box))
            program.wait(timeout=30)
            assert os.path.exists(canary), "the uninstaller deleted a file at the root of the drive"
            assert os.path.exists(os.path.join(self.install, "Velkaro.exe")), "the installation was touched"
            assert not os.path.exists(os.path.join(root, "log2.log")), "a log was written at the root of the drive"
            assert reg_query(UNINSTALL_KEY, view32=True) is not None, "the uninstall entry went"
            os.remove(canary)

    def uninstall_incomplete(self):
        """Lists that leave the client installed, or part of it, and a shortcut that cannot be deleted. A list that
        names nothing there changes nothing and keeps the entry and settings; a list that leaves files which no run of
        the uninstaller deletes takes the entry and settings with it (nothing may claim an uninstaller that cannot
        finish) and leaves the files for the user to delete by hand, as the finish page says: the whole folder, when
        the list does not know all of it. A shortcut in use stays, named on the finish page."""
        folder = windows_path(self.install)
        # name, list (None: the installed one without the log, which then keeps the finish page's words), why nothing
        # was deleted (None: the uninstall went ahead), files kept, words of the finish page, whether the desktop
        # shortcut is held open.
        cases = (
            ("empty-name-in-the-middle", '[{"name":"Velkaro.exe"},{"name":""},{"name":"Torv.exe"}]', None,
             ["Torv.exe", "skin.txt", "Tamsel.exe"], (), False),
            ("names-matching-nothing", '[{"name":"gone.dll"},{"name":"old\\\\skin.png"}]', "文件都不存在",
             ["Velkaro.exe", "Torv.exe"], (), False),
            ("old-list-naming-only-the-log", '[{"name":"log2.log"}]', None, ["Velkaro.exe", "Torv.exe"], (), False),
            ("old-list-naming-one-program", '[{"name":"Torv.exe"}]', None, ["Velkaro.exe", "skin.txt", "Tamsel.exe"],
             ("请手动删除整个安装目录", folder, "Velkaro.exe"), False),
            ("desktop-shortcut-in-use", None, None, ["log2.log"], ("请手动删除", HELD_SHORTCUT), True),
        )
        for name, listed, reason, kept, page, hold_shortcut in cases:
            with self.step(f"uninstall-incomplete-{name}"):
                self.reinstall()
                wine("reg", "add", CLIENT_KEY + r"\appinfo", "/v", "e2e", "/t", "REG_SZ", "/d", "kept", "/f",
                     check=True)
                if listed is None:
                    with open(os.path.join(self.install, "Tamsel.dat")) as f:
                        listed = json.dumps([entry for entry in json.load(f) if entry["name"] != "log2.log"])
                with open(os.path.join(self.install, "Tamsel.dat"), "w") as f:
                    f.write(listed + "\n")
                # The client has run before: its log is there, and the old list names it alone.
                with open(os.path.join(self.install, "log2.log"), "wb") as f:
                    f.write("\ufeff[2026-01-01 00:00:00]客户端正常关闭\r\n".encode("utf-16-le"))
                logged_before = len(self.uninstaller_log())
                holder = self.hold_desktop_shortcut() if hold_shortcut else None
                program, wizard = start_uninstaller(self.install, os.path.join(self.world, "uninstaller.out"))
                start_uninstall(wizard)
                if reason:
                    wait_for("the uninstaller to tell why it did not finish",
                             lambda: reason in self.uninstaller_log(), 60)
                else:
                    wait_for("the uninstall entry to go", lambda: reg_query(UNINSTALL_KEY, view32=True) is None, 60)
                told = wait_for("the finish page", lambda: self.finish_page_told(logged_before), 60) if page else None
                time.sleep(1)  # the finish page is painted after the log line
                self.shots.take(f"uninstall-incomplete-{name}-page")
                for file in kept:
                    assert os.path.exists(os.path.join(self.install, file)), f"{file} was deleted"
                entry, settings = reg_query(UNINSTALL_KEY, view32=True), reg_query(CLIENT_KEY)
                if reason:
                    assert entry is not None and settings is not None, "the entry or the client's settings went"
                else:
                    assert entry is None and settings is None, "the entry or the client's settings stayed"
                for words in page:
                    assert words in told, f"the finish page does not say {words!r}: {told}"
                if holder:
                    shortcut, process = holder
                    log(f"    page: {told}\n    left: folder {sorted(os.listdir(self.install))}")
                    assert os.path.exists(shortcut), "the shortcut in use went"
                    assert sorted(os.listdir(self.install)) == ["log2.log"], os.listdir(self.install)
                    process.stdin.close()
                    process.wait(timeout=30)
                    # WINE: the refused deletion still takes the file once the holder has closed it; on Windows it stays
                    # for the user to delete.
                    log(f"    left once the holder ended: shortcut {os.path.exists(shortcut)}")
                    if os.path.exists(shortcut):
                        os.remove(shortcut)
                    os.rmdir(os.path.dirname(shortcut))
                finish_uninstaller(program, wizard)

    def hold_desktop_shortcut(self):
        """A desktop shortcut named by the entry, held open by another program (no deleting while it is open); the
        shortcut as this side reaches it, and the holder, which ends when its input is closed."""
        shortcut = HELD_SHORTCUT
        here = self.unix_path(shortcut)
        os.makedirs(os.path.dirname(here), exist_ok=True)
        with open(here, "wb") as f:
            f.write(b"L\0\0\0")
        wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayShortcut", "/t", "REG_SZ", "/d", shortcut, "/f", "/reg:32",
             check=True)
        # cmd opens the redirection's file without sharing its deletion and keeps it open while "set /p" waits for a
        # line of input; the prompt it writes there says that the file is open.
        holder = subprocess.Popen(["wine", "cmd", "/c", f"set /p held=held>>{shortcut}"], stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the shortcut to be held", lambda: holder.poll() is not None or b"held" in open(here, "rb").read())
        assert holder.poll() is None, f"the program to hold the shortcut ended with {holder.returncode}"
        return here, holder

    def uninstall_while_accelerating(self):
        with self.step("reinstalled-and-accelerating"):
            # The password the account has after the password journey, whether that ran or not.
            self.service.call("/accounts/update", {"username": "demo", "password": NEW_PASSWORD})
            self.reinstall()
            self.client.start()
            self.client.sign_in("demo", NEW_PASSWORD, on_invisible=self.fail_check)
            self.panel_signed_in()
            starts = len(self.service.answered("/Speed/Server/successUp"))
            ends = len(self.service.answered("/Speed/Server/endUp"))
            self.client.click("acc_btn", "the acceleration starting", self.client.accelerating())
            wait_for("the start report", lambda: len(self.service.answered("/Speed/Server/successUp")) > starts)
            wait_for("the engine program to run", self.engine_pids)
            wait_for("the redirection rules", self.rules)
        with self.step("uninstall-while-accelerating-question"):
            program = self.start_uninstaller_only()
            question = self.uninstaller_box("the question whether to end the client", UNINSTALLER_QUESTION, program)
            self.shots.take("uninstall-while-accelerating-asked")
            click_expecting(question, "ok_btn", "the question closing", closes(question))
            wizard = wait_window("the uninstaller", "^卸载向导$", UNINSTALLER, timeout=60, logs=self.install,
                                 program=program)
            # The client runs its own shut-down: the end report closes the service's session.
            wait_for("the client's end report", lambda: len(self.service.answered("/Speed/Server/endUp")) > ends)
            self.client.process.wait(timeout=60)
        with self.step("uninstall-while-accelerating-done"):
            start_uninstall(wizard)
            wait_for("the installation folder to be emptied", lambda: folder_empty(self.install), 60)
            wait_for("the uninstall entry to go", lambda: reg_query(UNINSTALL_KEY, view32=True) is None)
            sessions = sorted(self.service.table("sessions"), key=lambda row: row["session_id"])
            assert sessions[-1]["ended_at"] is not None, "the service's session is still open"
            assert not self.engine_pids(), "the engine still runs"
            assert not self.rules(), f"redirection rules are left: {self.rules()}"
            assert not self.vpn_up(), "a VPN is left"
            assert not world_processes("Velkaro.exe"), "a client still runs"
            finish_uninstaller(program, wizard)

    # ---- an uninstall held up by a file in use, finished by running the entry again ---------------------------------

    def unix_path(self, windows):
        """The prefix's file for a path on its drive C."""
        assert windows[:3].upper() == "C:\\", f"{windows} is not on drive C"
        return os.path.join(os.environ["WINEPREFIX"], "drive_c", *windows[3:].split("\\"))

    def finish_page_told(self, logged_before):
        """The words of the finish page as the uninstaller logs them, once it has (only the log's newer lines)."""
        found = re.findall(r"完成页: (.*?)\r?$", self.uninstaller_log()[logged_before:], re.M)
        return found[-1] if found else None

    def installation_state(self, desktop, start_menu, temp):
        """What an installation leaves, for the log and the report."""
        entry = reg_values(UNINSTALL_KEY, view32=True)
        return {"folder": sorted(os.listdir(self.install)) if os.path.exists(self.install) else None,
                "entry": entry, "desktop shortcut": os.path.exists(desktop),
                "start menu": sorted(os.listdir(start_menu)) if os.path.exists(start_menu) else None,
                "settings": reg_query(CLIENT_KEY) is not None,
                "temp": sorted(name for name in os.listdir(temp) if name.startswith("Tamsel"))}

    def uninstall_held_file(self):
        """The updater runs from the installation folder while the client is uninstalled: its program cannot be
        deleted. The finish page names it and says that running the uninstaller again finishes the job; the entry
        still runs an uninstaller, nothing points at the deleted client, and its saved account is gone. Once the
        updater has ended, the entry run as Windows runs it completes the uninstall."""
        users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
        # The step waits for the client's shortcuts to appear and checks that the uninstall takes them: those an
        # earlier run left in this reused prefix go first, so they cannot stand for this run's.
        for left in glob.glob(os.path.join(users, "*", "Desktop", "Korvessa.lnk")) + \
                glob.glob(os.path.join(users, "*", "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                       "Korvessa")):
            if os.path.isdir(left):
                shutil.rmtree(left)
            else:
                os.remove(left)
        with self.step("held-file-installed"):
            self.reinstall()
            # Registered under the installer's name, the client's start-up makes its shortcuts and its own entry.
            wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayName", "/t", "REG_SZ", "/d", "Velkaro", "/f", "/reg:32",
                 check=True)
            self.client.start()
            entry = wait_for("the client's start-up to write its entry",
                             lambda: (lambda values: values if values and values.get("DisplayName") == "Korvessa"
                                      and values.get("DisplayShortcut") else None)(reg_values(UNINSTALL_KEY, True)))
            desktop = self.unix_path(entry["DisplayShortcut"])
            start_menu = wait_for("the client's Start Menu folder", lambda: glob.glob(
                os.path.join(users, "*", "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Korvessa")))[0]
            wait_for("the client's shortcuts", lambda: os.path.exists(desktop) and sorted(os.listdir(start_menu)) ==
                     ["卸载Korvessa.lnk", "启动Korvessa.lnk"])
            self.client.kill()
            # The saved account as a signed-in client leaves it.
            for name in ("user", "pwd", "token"):
                wine("reg", "add", SAVED_ACCOUNT_KEY, "/v", name, "/t", "REG_SZ", "/d", "e2e", "/f", check=True)
            updater = start_program(self.install, "update.exe", os.path.join(self.world, "update.out"), self.env)
            wait_for("the updater to run", lambda: world_processes("update.exe"))
            _, temp = self.user_temp()
            log(f"    before: {self.installation_state(desktop, start_menu, temp)}")
        with self.step("held-file-uninstall"):
            logged_before = len(self.uninstaller_log())
            program, wizard = start_uninstaller(self.install, os.path.join(self.world, "uninstaller.out"))
            start_uninstall(wizard)
            told = wait_for("the finish page", lambda: self.finish_page_told(logged_before), 60)
            time.sleep(1)  # the page is painted after the log line
            self.shots.take("held-file-finish-page")
            state = self.installation_state(desktop, start_menu, temp)
            log(f"    page: {told}\n    after: {state}")
            assert "update.exe" in told and "再次运行卸载程序即可完成卸载" in told, told
            assert state["folder"] == ["Tamsel.dat", "Tamsel.exe", "log2.log", "update.exe"], state["folder"]
            entry = state["entry"] or {}
            assert entry.get("UninstallString") == windows_path(os.path.join(self.install, "Tamsel.exe")), entry
            assert "DisplayIcon" not in entry, "the entry's icon names the deleted client"
            assert not state["desktop shortcut"], "the desktop shortcut starts the deleted client"
            assert state["start menu"] == ["卸载Korvessa.lnk"], state["start menu"]
            assert not state["settings"], "the saved account outlived the client"
            finish_uninstaller(program, wizard)
        with self.step("held-file-released"):
            for pid in world_processes("update.exe"):
                os.kill(pid, signal.SIGKILL)
            updater.wait(timeout=30)
            wait_for("the updater to end", lambda: not world_processes("update.exe"))
        with self.step("held-file-run-again"):
            # Windows starts the entry's command line as it stands (appwiz.cpl): Wine's uninstaller does the same. The
            # program it starts is the uninstaller in the installation folder.
            runner = Program(["wine", "C:\\windows\\system32\\uninstaller.exe", "--remove", "Velkaro"],
                             os.path.join(self.install, "Tamsel.exe"))
            wizard = wait_window("the uninstaller", "^卸载向导$", UNINSTALLER, timeout=60, logs=self.install,
                                 program=runner)
            start_uninstall(wizard)
            wait_for("the installation folder to be emptied", lambda: folder_empty(self.install), 60)
            wait_for("the uninstall entry to go", lambda: reg_query(UNINSTALL_KEY, view32=True) is None)
            time.sleep(1)  # the page is painted after the last deletion
            self.shots.take("held-file-complete-page")
            finish_uninstaller(runner, wizard)
            state = wait_for("the temporary list to go", lambda: (lambda found: found if "Tamsel.dat" not in
                             found["temp"] else None)(self.installation_state(desktop, start_menu, temp)))
            log(f"    after: {state}")
            assert not state["desktop shortcut"] and state["start menu"] is None and not state["settings"], state

    # ---- the uninstaller started twice, and entries that spell the temporary folder otherwise --------------------

    def user_temp(self):
        """The user's temporary folder, as the programs get it (TEMP) and as this side reaches it."""
        _, output = wine("cmd", "/c", "echo", "%TEMP%", check=True)
        folder = output.strip()
        return folder, self.unix_path(folder)

    def log_state(self, temp_here):
        """Logs what a case left behind: the installation folder, the entry, the client's settings, the shortcuts and
        the temporary folder."""
        users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
        shortcuts = sorted(os.path.relpath(os.path.join(folder, name), users)
                           for folder, folders, files in os.walk(users) for name in folders + files
                           if "Korvessa" in name)
        folder = sorted(os.listdir(self.install)) if os.path.exists(self.install) else "gone"
        log(f"    left: folder {folder}; entry {reg_query(UNINSTALL_KEY, view32=True) is not None}; "
            f"settings {reg_query(CLIENT_KEY) is not None}; shortcuts {shortcuts}; "
            f"TEMP {sorted(os.listdir(temp_here))}")

    def uninstall_started_twice(self):
        """A double click on the uninstaller: two starts at once or shortly after each other give one wizard, no box,
        and an uninstall that completes; so does an installation inside the temporary folder, whose uninstaller moves
        out of its folder as any other (a list that an earlier uninstall left in TEMP is replaced, not used)."""
        _, temp_here = self.user_temp()
        installed = self.install
        for gap, where in ((0, "default"), (0.1, "default"), (0.3, "default"), (1, "default"), (0, "inside-temp")):
            name = f"uninstall-started-twice-{gap}s" + ("" if where == "default" else f"-{where}")
            with self.step(name):
                if where == "inside-temp":
                    self.install = os.path.join(temp_here, "Velkaro")
                    with open(os.path.join(temp_here, "Tamsel.dat"), "w") as f:
                        f.write('[{"name":"another installation\'s file"}]\n')
                self.reinstall()
                wine("reg", "add", CLIENT_KEY + r"\appinfo", "/v", "e2e", "/t", "REG_SZ", "/d", "saved", "/f",
                     check=True)
                output = os.path.join(self.world, "uninstaller.out")
                first = start_program(self.install, "Tamsel.exe", output)
                time.sleep(gap)
                second = start_program(self.install, "Tamsel.exe", output)
                wizard = wait_window("the uninstaller", "^卸载向导$", UNINSTALLER, timeout=60, logs=self.install)
                codes = (first.wait(timeout=60), second.wait(timeout=60))
                assert codes == (0, 0), f"the two starts ended with {codes}"
                # Both starts have ended; once their copies have settled too (only the wizard's runs), whatever any
                # of them was going to show is up: a wizard or box that opens later is counted as well.
                wait_for("the uninstaller's copies to settle", lambda: len(world_processes("Tamsel.exe")) == 1, 60)
                self.shots.take(f"{name}-wizard")
                assert len(find_windows("^卸载向导$", UNINSTALLER.size)) == 1, "more than one wizard"
                assert not find_windows("^卸载向导$", UNINSTALLER_BOX.size), "a box besides the wizard"
                start_uninstall(wizard)
                wait_for("the installation folder to be emptied", lambda: folder_empty(self.install), 60)
                wait_for("the uninstall entry to go", lambda: reg_query(UNINSTALL_KEY, view32=True) is None)
                wait_for("the client's settings to go", lambda: reg_query(CLIENT_KEY) is None)
                assert file_digest(self.outside_file) == self.outside_digest, "a file outside the folder changed"
                time.sleep(1)  # the finish page is painted after the last deletion
                self.shots.take(f"{name}-finished")
                finish_uninstaller(first, wizard)
                # The last uninstaller to end takes the list it copied into the temporary folder with it.
                assert not os.path.exists(os.path.join(temp_here, "Tamsel.dat")), "the list stays in TEMP"
                self.log_state(temp_here)
                if where == "inside-temp":
                    shutil.rmtree(self.install, ignore_errors=True)
                    self.install = installed
        with self.step("uninstalled-copy-in-temp-started-again"):
            # The copy left in the temporary folder, started by hand, finds nothing to uninstall and changes nothing.
            before = sorted(os.listdir(temp_here))
            program = start_program(temp_here, "Tamsel.exe", os.path.join(self.world, "uninstaller.out"))
            box = self.uninstaller_box("the answer that nothing is installed", program=program)
            self.shots.take("uninstalled-copy-in-temp-message")
            assert not find_windows("^卸载向导$", UNINSTALLER.size), "the uninstaller offered to uninstall"
            click_expecting(box, "ok_btn", "the answer closing", closes(box))
            assert program.wait(timeout=30) == 0
            assert sorted(os.listdir(temp_here)) == before, "the temporary folder changed"
            assert reg_query(UNINSTALL_KEY, view32=True) is None, "an uninstall entry was written"
            assert folder_empty(self.install), "the installation folder changed"
            self.log_state(temp_here)

    def uninstall_entry_spelling_temp(self):
        """An entry that names the temporary folder in another spelling, with a list left there: refused, and the
        other programs' files in the temporary folder stay."""
        temp, temp_here = self.user_temp()
        planted = {"cache/page.bin": "cached page", "update/part.bin": "update part", "local.cfg": "[config]",
                   "skin.txt": "another program's skin", "update.exe": "another program's updater"}
        for name, value in (("dot-piece", temp + "\\.\\Tamsel.exe"), ("doubled-separator", temp + "\\\\Tamsel.exe")):
            with self.step(f"uninstall-refused-{name}"):
                self.reinstall()
                # The list a cancelled uninstall used to leave in the temporary folder.
                shutil.copy(os.path.join(self.install, "Tamsel.dat"), os.path.join(temp_here, "Tamsel.dat"))
                for relative, text in planted.items():
                    os.makedirs(os.path.dirname(os.path.join(temp_here, relative)), exist_ok=True)
                    with open(os.path.join(temp_here, relative), "w") as f:
                        f.write(text + "\n")
                digests = {relative: file_digest(os.path.join(temp_here, relative))
                           for relative in [*planted, "Tamsel.dat"]}
                wine("reg", "add", UNINSTALL_KEY, "/v", "UninstallString", "/t", "REG_SZ", "/d", value, "/f",
                     "/reg:32", check=True)
                program = self.start_uninstaller_only()
                box = self.uninstaller_box("the refusal of the entry", program=program)
                self.shots.take(f"uninstall-refused-{name}-message")
                assert not find_windows("^卸载向导$", UNINSTALLER.size), "the uninstaller offered to uninstall"
                click_expecting(box, "ok_btn", "the refusal closing", closes(box))
                assert program.wait(timeout=30) == 0
                self.assert_log("安装信息指向的目录不是客户端的安装目录")
                changed = [relative for relative, digest in digests.items()
                           if not os.path.exists(os.path.join(temp_here, relative)) or
                           file_digest(os.path.join(temp_here, relative)) != digest]
                assert not changed, f"the uninstaller changed files in the temporary folder: {changed}"
                assert os.path.exists(os.path.join(self.install, "Velkaro.exe")), "the installation was touched"
                assert reg_query(UNINSTALL_KEY, view32=True) is not None, "the uninstall entry went"
                self.log_state(temp_here)
                for relative in [*planted, "Tamsel.dat"]:
                    os.remove(os.path.join(temp_here, relative))
                for folder in ("cache", "update"):
                    os.rmdir(os.path.join(temp_here, folder))

    def uninstall_started_twice_while_the_client_runs(self):
        """The client runs and the uninstaller is started twice from the installation folder, 0.3 s apart: the wizard
        asks first whether to end the client, in a box of its own, and that box stays the front window (the second
        start ends and leaves the running uninstaller as it is), as it does when the question is up before a start
        from the installation folder. Started as its copy in the temporary folder, the uninstaller brings its wizard
        to the front and the box with it, still in front. There is one wizard and no other box throughout, and
        answering 确定, then 确定卸载, completes the uninstall."""
        output = os.path.join(self.world, "uninstaller.out")
        with self.step("started-twice-client-runs"):
            self.reinstall()
            self.client.start()
        with self.step("started-twice-question-in-front"):
            first = start_program(self.install, "Tamsel.exe", output)
            time.sleep(0.3)
            second = start_program(self.install, "Tamsel.exe", output)
            question = self.uninstaller_box("the question whether to end the client", UNINSTALLER_QUESTION)
            codes = (first.wait(timeout=60), second.wait(timeout=60))
            assert codes == (0, 0), f"the two starts ended with {codes}"
            self.assert_question_in_front(question)
        with self.step("started-again-question-in-front"):
            again = start_program(self.install, "Tamsel.exe", output)
            code = again.wait(timeout=60)
            assert code == 0, f"the start ended with {code}"
            self.assert_question_in_front(question)
            self.assert_log("本次启动不再打开窗口")
        with self.step("started-as-the-copy-question-in-front"):
            _, temp_here = self.user_temp()
            again = start_program(temp_here, "Tamsel.exe", output)
            code = again.wait(timeout=60)
            assert code == 0, f"the start as the copy ended with {code}"
            self.assert_question_in_front(question)
        with self.step("started-twice-client-runs-uninstalled"):
            click_expecting(question, "ok_btn", "the question closing", closes(question))
            wizard = wait_window("the uninstaller", "^卸载向导$", UNINSTALLER, timeout=60, logs=self.install)
            self.client.process.wait(timeout=60)
            self.uninstall_in_the_one_wizard(first, wizard, "started-twice-client-runs")

    @staticmethod
    def assert_question_in_front(question):
        """Once the starts have settled (only the wizard's copy runs), the question is the one box and the front
        window, with one wizard behind it."""
        wait_for("the uninstaller's copies to settle", lambda: len(world_processes("Tamsel.exe")) == 1, 60)
        wizards = find_windows("^卸载向导$", UNINSTALLER.size)
        assert len(wizards) == 1, f"{len(wizards)} wizards"
        boxes = find_windows("^卸载向导$", UNINSTALLER_QUESTION.size)
        assert boxes == [question.xid], f"boxes {boxes} besides the question {question.xid}"
        front = shown_front_to_back()
        assert front[:1] == [question.xid], \
            f"the front window is {front[:1]}, not the question {question.xid}: front to back {front}, " \
            f"the wizard {wizards[0]}"

    # ---- the uninstaller started again while its wizard is hidden, and beside another program's window -----------

    def uninstall_hidden_wizard_started_again(self):
        """The wizard hidden with Alt+F4 (its close command only hides it), then the uninstaller started again from
        the installation folder, as a user who lost the wizard would: the start ends and leaves the wizard hidden,
        one uninstaller runs, and the wizard's tray icon shows it again. Hidden once more, the uninstaller's copy in
        the temporary folder, started by hand, shows it again and ends; the uninstall in that wizard completes."""
        output = os.path.join(self.world, "uninstaller.out")
        with self.step("hidden-wizard-opened"):
            self.reinstall()
            program, wizard = start_uninstaller(self.install, output)
            copy = wizard.pid()
        with self.step("hidden-wizard-hidden"):
            self.hide_wizard(wizard)
            assert program.wait(timeout=30) == 0
            assert still_runs(copy), "the wizard's copy ended instead of hiding its window"
        with self.step("hidden-wizard-started-again-stays-hidden"):
            again = start_program(self.install, "Tamsel.exe", output)
            code = again.wait(timeout=30)
            assert code == 0, f"the second start ended with {code}"
            # A wizard shown by the start would be mapped by the time the start has ended; a moment more for X.
            with contextlib.suppress(WaitTimeout):
                shown = wait_for("a wizard to show", lambda: find_windows("^卸载向导$", UNINSTALLER.size), 2)
                raise AssertionError(f"the start showed a wizard: {shown}")
            assert world_processes("Tamsel.exe") == [copy], \
                f"uninstallers {world_processes('Tamsel.exe')} run, not the wizard's copy {copy} alone"
            self.assert_log("本次启动不再打开窗口")
        with self.step("hidden-wizard-shown-by-its-tray-icon"):
            tray, icons = tray_icons()
            # The uninstaller's icon is the one added last.
            click_point(tray, *icons[-1])
            shown = wait_window("the hidden wizard to show again", "^卸载向导$", UNINSTALLER, timeout=10,
                                logs=self.install)
            assert shown.pid() == copy, f"the wizard of process {shown.pid()} shows, not the hidden one of {copy}"
        with self.step("hidden-wizard-started-as-the-copy"):
            self.hide_wizard(shown)
            _, temp_here = self.user_temp()
            again = start_program(temp_here, "Tamsel.exe", output)
            shown = wait_window("the hidden wizard to show again", "^卸载向导$", UNINSTALLER, timeout=10,
                                logs=self.install)
            assert shown.pid() == copy, f"the wizard of process {shown.pid()} shows, not the hidden one of {copy}"
            code = again.wait(timeout=30)
            assert code == 0, f"the start as the copy ended with {code}"
        with self.step("hidden-wizard-uninstalled"):
            self.uninstall_in_the_one_wizard(program, shown, "hidden-wizard")

    @staticmethod
    def hide_wizard(wizard):
        """Hides the wizard with Alt+F4, as a user would."""
        # A click on a place without a control gives the wizard the keyboard.
        click_point(wizard, 10, UNINSTALLER.size[1] // 2)
        press_keys("alt+F4")
        wait_window_gone("the wizard to hide", wizard, 10)

    def uninstall_in_the_one_wizard(self, program, wizard, name):
        """Checks that the wizard is the only one, without a box, and uninstalls in it to the end."""
        assert len(find_windows("^卸载向导$", UNINSTALLER.size)) == 1, "more than one wizard"
        assert not find_windows("^卸载向导$", UNINSTALLER_BOX.size), "a box besides the wizard"
        start_uninstall(wizard)
        wait_for("the installation folder to be emptied", lambda: folder_empty(self.install), 60)
        wait_for("the uninstall entry to go", lambda: reg_query(UNINSTALL_KEY, view32=True) is None)
        time.sleep(1)  # the finish page is painted after the last deletion
        self.shots.take(f"{name}-finish-page")
        finish_uninstaller(program, wizard)

    def start_other_window(self, title):
        """Starts another program (the uninstaller tests' client stand-in) whose hidden top-level window has the
        uninstaller's class "CMainWnd" and this title, and waits until the window is there; its process. It ends by
        itself after a minute."""
        folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "velkaro-e2e-other")
        os.makedirs(folder, exist_ok=True)
        image = os.path.join(folder, "Other.exe")
        shutil.copy(os.path.join(self.build, "tests", "uninstaller", "velkaro_fake_client.exe"), image)
        ready = os.path.join(folder, "window-ready")
        if os.path.exists(ready):
            os.remove(ready)
        with open(os.path.join(self.world, "other.out"), "ab") as out:
            other = Program(["wine", "./Other.exe", windows_path(os.path.join(folder, "unused")), "ignore", title,
                             windows_path(ready)], image, cwd=folder, output=out)
        wait_for("the other program's window", lambda: os.path.exists(ready), 30)
        return other

    def uninstall_beside_another_programs_window(self):
        """Another program keeps a hidden window of the uninstaller's class and title while no uninstaller runs: a
        start from the installation folder shows a wizard of its own, and its uninstall completes."""
        with self.step("other-window-uninstall"):
            self.reinstall()
            other = self.start_other_window("卸载向导")
            try:
                program, wizard = start_uninstaller(self.install, os.path.join(self.world, "uninstaller.out"))
                assert wizard.pid() != other.pid(), "the other program's window is shown as the wizard"
                self.uninstall_in_the_one_wizard(program, wizard, "other-window")
                assert still_runs(other.pid()), "the other program ended"
            finally:
                os.kill(other.pid(), signal.SIGKILL)
                other.wait(timeout=30)


def main():
    build, world, shots = sys.argv[1:4]
    started = time.monotonic()
    journeys = Journeys(os.path.abspath(build), os.path.abspath(world), os.path.abspath(shots))
    if sys.argv[4:]:
        journeys = Only(journeys, sys.argv[4:])
    log(f"e2e: screenshots of every step go to {journeys.shots.folder}")
    try:
        journeys.prepare()
        journeys.first_start_and_sign_in()
        journeys.choose_line()
        journeys.accelerate_mode1()
        journeys.service_ends_acceleration()
        journeys.engine_killed()
        journeys.change_password()
        journeys.recharge()
        journeys.sign_out()
        journeys.register()
        journeys.client_killed_and_restarted()
        journeys.vpn_left_by_killed_client()
        journeys.quit_client()
        journeys.uninstall()
        journeys.uninstall_wizard_held_at_first_sight()
        journeys.uninstall_tampered_entry()
        journeys.uninstall_incomplete()
        journeys.uninstall_while_accelerating()
        journeys.uninstall_held_file()
        journeys.uninstall_started_twice()
        journeys.uninstall_started_twice_while_the_client_runs()
        journeys.uninstall_entry_spelling_temp()
        journeys.uninstall_hidden_wizard_started_again()
        journeys.uninstall_beside_another_programs_window()
    except Exception as failure:  # every failure ends the run with what the programs left behind
        log(f"e2e: FAILED: {failure!r}\n" + traceback.format_exc())
        log("e2e: the client's log:\n" + client_log(journeys.install)[-3000:])
        log("e2e: processes:\n  " + "\n  ".join(c[:160] for c in world_commands().values()))
        return closing(journeys, 1, f"e2e: FAILED: {failure}; screenshots in {journeys.shots.folder}")
    if journeys.failed_checks:
        log("e2e: FAILED checks:\n  " + "\n  ".join(journeys.failed_checks))
        return closing(journeys, 1, f"e2e: FAILED checks; screenshots in {journeys.shots.folder}")
    return closing(journeys, 0, f"e2e: all journeys passed in {time.monotonic() - started:.0f} s; "
                                f"screenshots in {journeys.shots.folder}")


def closing(journeys, code, line):
    """Logs the run's closing line and leaves it beside the screenshots, for the test runner to print once the tests
    have run (it shows the output of no test that passed); code is the run's exit code."""
    log(line)
    with open(os.path.join(journeys.shots.folder, "summary.txt"), "w", encoding="utf-8") as summary:
        summary.write(line + "\n")
    return code


if __name__ == "__main__":
    sys.exit(main())
