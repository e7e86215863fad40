"""A kov-server of the test's own, and an account on it with its storage
connected, signed in through the same forms a person uses."""

import http.client
import json
import re
import socket
import subprocess
import time
import urllib.parse
from pathlib import Path

from desktop_harness import ROOT, START_TIMEOUT

SERVER = ROOT / "build/bin/kov-server"
PASSWORD = "quiet-thought-42"


def answers(host, port):
    """Whether something accepts connections at HOST:PORT."""
    try:
        socket.create_connection((host, port), timeout=1).close()
        return True
    except OSError:
        return False


class LocalServer:
    """kov-server listening on HOST:PORT (a free one for port 0) with its data in DATA_DIR."""

    def __init__(self, host, port, data_dir, program=SERVER):
        self.host, self.port = host, port
        Path(data_dir).mkdir(parents=True, exist_ok=True)
        # A server a window of an earlier test started may still be on its way out.
        deadline = time.monotonic() + 15
        while port and answers(host, port) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.process = subprocess.Popen([str(program), "--listen", f"{host}:{port}", "--data-dir", str(data_dir)],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if "kov-server listening on" in line:
                self.port = int(line.strip().rsplit(":", 1)[1])
                self.origin = f"http://{host}:{self.port}"
                return
            if not line and self.process.poll() is not None:
                break
        self.stop()
        raise RuntimeError(f"kov-server did not start on {host}:{port}")

    def request(self, method, target, body=None, headers=None):
        """(status, headers, body text) of one request; redirects are not followed."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=30)
        try:
            connection.request(method, target, body=body, headers=headers or {})
            answer = connection.getresponse()
            return answer.status, answer.headers, answer.read().decode()
        finally:
            connection.close()

    def submit_form(self, target, fields):
        """Opens a form page, then posts its fields with the page's CSRF token and cookie."""
        status, headers, page = self.request("GET", target)
        csrf = re.search(r'name="csrf" value="([^"]+)"', page)
        if status != 200 or csrf is None:
            raise RuntimeError(f"{target}: no form ({status})")
        cookie = (headers.get("Set-Cookie") or "").split(";")[0]
        body = urllib.parse.urlencode({"csrf": csrf.group(1), **fields})
        return self.request("POST", target, body, {"Content-Type": "application/x-www-form-urlencoded",
                                                    "Cookie": cookie})

    def new_account(self, email):
        """Registers EMAIL, connects its storage; returns the sign-in's tokens."""
        target = "/auth/kov/start?redirect=" + urllib.parse.quote("kov://app/", safe="")
        status, headers, _ = self.submit_form(target, {"email": email, "password": PASSWORD, "mode": "register"})
        location = headers.get("Location") or ""
        if status != 303 or "#" not in location:
            raise RuntimeError(f"register answered {status} {location}")
        tokens = dict(urllib.parse.parse_qsl(location.split("#", 1)[1]))
        status, _, _ = self.submit_form("/api/auth/yandex/start", {"email": email, "password": PASSWORD})
        if status != 303:
            raise RuntimeError(f"connecting the storage answered {status}")
        return tokens

    def notes_text(self, access_token):
        """Everything the account's stored notes hold, as one JSON text."""
        status, _, body = self.request("GET", "/api/notes", headers={"Authorization": f"Bearer {access_token}"})
        if status != 200:
            raise RuntimeError(f"the notes answered {status}")
        notes = json.loads(body)
        for item in notes.get("notes", notes if isinstance(notes, list) else []):
            note_id = item.get("id")
            if note_id:
                _, _, detail = self.request("GET", f"/api/notes/{urllib.parse.quote(note_id)}",
                                            headers={"Authorization": f"Bearer {access_token}"})
                body += detail
        return body

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
