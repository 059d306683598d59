"""A small WebDriver client over the standard library, for WebKitWebDriver.

Starts the driver on a free port, opens one session on the desktop program
(started by the driver with --automation) and offers the few endpoints the
end-to-end tests use.
"""
import json
import os
import shutil
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def child_processes(pid):
    """The processes `pid` started, while it runs."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


class WebDriverError(Exception):
    pass


class Session:
    def __init__(self, binary, env, args=("--automation",), driver="WebKitWebDriver", log=None):
        # `log`: a file that gets the driver's and the program's output.
        self.port = free_port()
        out = open(log, "ab") if log else subprocess.DEVNULL
        self.driver = subprocess.Popen(
            [driver, f"--port={self.port}"], env=env, stdout=out, stderr=subprocess.STDOUT if log else out)
        if log:
            out.close()
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.time() + 20
        while True:
            try:
                self._request("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline:
                    self.driver.kill()
                    raise WebDriverError("WebKitWebDriver did not start")
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)}}}}
        try:
            value = self._request("POST", "/session", caps)
        except (OSError, WebDriverError) as e:
            describe(self._programs())
            self._end_driver()
            raise WebDriverError(f"the program did not start a WebDriver session: {e}") from None
        self.id = value["sessionId"]

    def _request(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                payload = json.loads(resp.read() or b"{}")
        except urllib.error.HTTPError as e:
            payload = json.loads(e.read() or b"{}")
            raise WebDriverError(f"{method} {path}: {payload.get('value', payload)}") from None
        return payload.get("value")

    def cmd(self, method, path, body=None, timeout=120):
        return self._request(method, f"/session/{self.id}{path}", body, timeout)

    def execute(self, script, *args, timeout=120):
        """Runs `script` in the page; `timeout` seconds cover a page that is busy."""
        return self.cmd("POST", "/execute/sync", {"script": script, "args": list(args)}, timeout)

    def execute_async(self, script, *args):
        return self.cmd("POST", "/execute/async", {"script": script, "args": list(args)})

    def url(self):
        return self.cmd("GET", "/url")

    def navigate(self, url):
        return self.cmd("POST", "/url", {"url": url})

    def window_rect(self):
        return self.cmd("GET", "/window/rect")

    def set_window_rect(self, **rect):
        return self.cmd("POST", "/window/rect", rect)

    def close(self):
        # Closing the window quits the program; ending the session alone
        # leaves it running.
        try:
            for path in (f"/session/{self.id}/window", f"/session/{self.id}"):
                try:
                    self._request("DELETE", path, timeout=20)
                except Exception:
                    pass
        finally:
            self._end_driver()

    def _programs(self):
        """The processes the driver started (the program), while it runs."""
        return child_processes(self.driver.pid)

    def _end_driver(self):
        # The program outlives its driver; a next session on the same
        # folders must not start beside a program that is still closing.
        programs = self._programs()
        self.driver.terminate()
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
            self.driver.wait()
        deadline = time.monotonic() + 30
        for pid in programs:
            while _alive(pid) and time.monotonic() < deadline:
                time.sleep(0.05)
            if _alive(pid):
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass


def describe(pids):
    """Prints where the given processes and their children stand: their
    state and, when gdb is on the machine, the main thread's stack and a line
    for each other thread (a report that is cut short keeps the main one)."""
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().replace(b"\0", b" ").decode(errors="replace")
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        print(f"process {pid} ({state}): {args}", flush=True)
        if shutil.which("gdb"):
            out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply 1 bt 40",
                                  "-ex", "info threads"], capture_output=True, text=True, timeout=120).stdout
            print("\n".join(line[:240] for line in out.splitlines()
                            if line.lstrip("* ").startswith(("#", "Thread", "Id")) or line.lstrip("* ")[:1].isdigit()),
                  flush=True)
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                describe([int(c) for c in f.read().split()])
        except OSError:
            pass


def _alive(pid):
    """Whether `pid` still runs (a zombie has ended: its parent is gone)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
