#!/usr/bin/env python3
"""A stand-in for the desktop application on one model connection.

It listens on a loopback port, accepts one engine connection and plays a script: it checks the login
request byte for byte, answers it, sends messages and reads what the engine sends back. Every byte is
packed and unpacked here with struct, independently of the engine's own codec, so a test that passes
shows that both sides agree on the bytes and not merely that the codec agrees with itself.

    peer.py SCRIPT.json

The script is a JSON list of steps, each {"op": <name>, ...} for the step_<name> methods of Peer
below. Output on stdout, one line each:
    PORT <n>              first, once listening
    LOGIN <hex>           the login request as received
    REQUEST <json>        each request read from the engine, decoded
    SEMAPHORE <json>      what the peer found on the engine's response-queue semaphore
    RESULT ok | RESULT fail <reason>
The exit status is 0 when every step held.

Only the standard library is used; the POSIX named semaphores are reached through ctypes.
"""

import base64
import ctypes
import ctypes.util
import hashlib
import json
import os
import re
import socket
import struct
import sys
import time

# The bound of a wait for what the engine does, only to end a hung test (testsupport::HANG_SECONDS of
# base/test/HangBound.h).
HANG_SECONDS = 240

# Markers of the compact-binary encoding where an object is expected.
NULL_OBJECT = 0
END_OF_LIST = 3

# Class ids of the protocol module.
LOGIN_REQUEST = 79
LOGIN_SUCCEEDED = 26
LOGIN_REFUSED = 121
USER_INFO = 16
USER_ADDED = 75
USER_REMOVED = 80
COMPOSITE = 95
ERROR_VALUE = 23
VOID_VALUE = 30
NULL_VALUE = 19
INT32_VALUE = 88
DOUBLE_VALUE = 76

# (kind, class id of the plain request, class id of the synchronous one)
VALUE_REQUESTS = {
    "bool": (35, 34),
    "int32": (73, 18),
    "int64": (43, 37),
    "float": (92, 42),
    "double": (82, 54),
    "string": (22, 27),
    "enum": (64, 53),
}
INVOKE_OPERATION = (39, 90)
POINTER_TO_OBJECT = (87, 59)
POINTER_TO_NULL = (51, 85)

# Classes of the replica's model ("test_model").
TRACK = 1001

SEMAPHORE_NAME = re.compile(
    r"^pindra-queue-capacity-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{2}4[0-9a-f]-[0-9a-f]{2}[89ab][0-9a-f]-[0-9a-f]{12}$")


class Failure(Exception):
    pass


# ---- encoding ----

def i32(value):
    return struct.pack(">i", value)


def i64(value):
    return struct.pack(">q", value)


def binary_string(text):
    """The base library's binary string: the code-point count, then one byte per character when all are
    ASCII, else the count with bit 31 set and UTF-16 big-endian code units."""
    if all(ord(c) < 128 for c in text):
        return struct.pack(">I", len(text)) + text.encode("ascii")
    return struct.pack(">I", len(text) | 0x80000000) + text.encode("utf-16-be")


def byte_array(data):
    return i32(len(data)) + bytes(data)


def track(fields):
    """A "track" of the test model written with every property, the managed object id first."""
    return (i32(TRACK) + i32(fields["id"]) + i32(fields.get("pitch_bend_range_up", 2)) +
            binary_string(fields.get("name", "Track")) + binary_string(fields.get("code", "T1")) +
            bytes([1 if fields.get("arm", False) else 0]) + struct.pack(">d", fields.get("volume", 1.0)) +
            struct.pack(">f", fields.get("pan", 0.0)) + i64(fields.get("length", 0)) + i32(fields.get("shade", 2)) +
            i32(fields.get("fade", 1)) + i32(fields.get("scratch", 0)))


def user_info(name, user_id):
    return i32(USER_INFO) + binary_string(name) + i32(user_id)


def message(fields):
    kind = fields["kind"]
    if kind in VALUE_REQUESTS:
        plain, sync = VALUE_REQUESTS[kind]
        head = i32(sync if fields.get("sync") else plain) + i32(fields["object"]) + i32(fields["member"])
        value = fields["value"]
        if kind == "bool":
            return head + bytes([1 if value else 0])
        if kind in ("int32", "enum"):
            return head + i32(value)
        if kind == "int64":
            return head + i64(value)
        if kind == "float":
            return head + struct.pack(">f", value)
        if kind == "double":
            return head + struct.pack(">d", value)
        return head + binary_string(value)
    if kind == "composite":
        return i32(COMPOSITE) + b"".join(message(m) for m in fields["requests"]) + i32(END_OF_LIST)
    if kind == "user_added":
        return i32(USER_ADDED) + user_info(fields["name"], fields["id"])
    if kind == "user_removed":
        return i32(USER_REMOVED) + i32(fields["id"])
    if kind == "error_value":
        return i32(ERROR_VALUE)
    if kind == "void_value":
        return i32(VOID_VALUE)
    if kind == "null":
        return i32(NULL_OBJECT)
    if kind == "int32_value":
        return i32(INT32_VALUE) + i32(fields["value"])
    if kind == "double_value":
        return i32(DOUBLE_VALUE) + struct.pack(">d", fields["value"])
    if kind == "raw":
        return bytes.fromhex(fields["hex"])
    raise Failure("unknown message kind " + kind)


# ---- decoding ----

class Reader:
    def __init__(self, connection):
        self.connection = connection

    def take(self, count):
        data = b""
        while len(data) < count:
            chunk = self.connection.recv(count - len(data))
            if not chunk:
                raise EOFError("the engine closed the connection")
            data += chunk
        return data

    def i32(self):
        return struct.unpack(">i", self.take(4))[0]

    def i64(self):
        return struct.unpack(">q", self.take(8))[0]

    def string(self):
        count = struct.unpack(">I", self.take(4))[0]
        if count & 0x80000000:
            return self.take(2 * (count & 0x7FFFFFFF)).decode("utf-16-be")
        return self.take(count).decode("ascii")


def read_request(reader, class_id=None):
    if class_id is None:
        class_id = reader.i32()
    for kind, (plain, sync) in VALUE_REQUESTS.items():
        if class_id in (plain, sync):
            result = {"kind": kind, "sync": class_id == sync, "object": reader.i32(), "member": reader.i32()}
            if kind == "bool":
                result["value"] = reader.take(1)[0] != 0
            elif kind in ("int32", "enum"):
                result["value"] = reader.i32()
            elif kind == "int64":
                result["value"] = reader.i64()
            elif kind == "float":
                result["value"] = struct.unpack(">f", reader.take(4))[0]
            elif kind == "double":
                result["value"] = struct.unpack(">d", reader.take(8))[0]
            else:
                result["value"] = reader.string()
            return result
    if class_id in POINTER_TO_OBJECT:
        return {"kind": "pointer", "sync": class_id == POINTER_TO_OBJECT[1], "object": reader.i32(),
                "member": reader.i32(), "target": reader.i32()}
    if class_id in POINTER_TO_NULL:
        return {"kind": "pointer_null", "sync": class_id == POINTER_TO_NULL[1], "object": reader.i32(),
                "member": reader.i32()}
    if class_id in INVOKE_OPERATION:
        result = {"kind": "invoke", "sync": class_id == INVOKE_OPERATION[1], "object": reader.i32(),
                  "operation": reader.i32(), "arguments": []}
        while True:
            head = reader.i32()
            if head == END_OF_LIST:
                return result
            result["arguments"].append(read_value(reader, head))
    if class_id == COMPOSITE:
        requests = []
        while True:
            head = reader.i32()
            if head == END_OF_LIST:
                return {"kind": "composite", "requests": requests}
            requests.append(read_request(reader, head))
    raise Failure("cannot decode an object of class %d" % class_id)


def read_value(reader, class_id):
    if class_id == INT32_VALUE:
        return {"int32": reader.i32()}
    if class_id == DOUBLE_VALUE:
        return {"double": struct.unpack(">d", reader.take(8))[0]}
    if class_id == NULL_VALUE:
        return {"null": None}
    raise Failure("cannot decode a protocol value of class %d" % class_id)


# ---- named semaphores ----

def shared_resource_name(name):
    """The system-wide name of a named resource: "/" + Base64 ('-' for '/') of MD5("<USER>-<name>")."""
    digest = hashlib.md5((os.environ.get("USER", "") + "-" + name).encode("utf-8")).digest()
    return "/" + base64.b64encode(digest).decode("ascii").replace("/", "-")


class NamedSemaphores:
    def __init__(self):
        libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        self.sem_open = libc.sem_open
        self.sem_open.restype = ctypes.c_void_p
        self.sem_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
        self.sem_getvalue = libc.sem_getvalue
        self.sem_getvalue.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        self.sem_trywait = libc.sem_trywait
        self.sem_trywait.argtypes = [ctypes.c_void_p]
        self.sem_post = libc.sem_post
        self.sem_post.argtypes = [ctypes.c_void_p]
        self.sem_close = libc.sem_close
        self.sem_close.argtypes = [ctypes.c_void_p]
        self.sem_unlink = libc.sem_unlink
        self.sem_unlink.argtypes = [ctypes.c_char_p]
        self.created = []

    def open(self, name):
        handle = self.sem_open(shared_resource_name(name).encode("ascii"), 0, 0, 0)
        if not handle or handle == ctypes.c_void_p(-1).value:
            raise Failure("cannot open semaphore %s: errno %d" % (name, ctypes.get_errno()))
        return handle

    def create(self, name, count):
        O_CREAT, O_EXCL = os.O_CREAT, os.O_EXCL
        system_name = shared_resource_name(name).encode("ascii")
        handle = self.sem_open(system_name, O_CREAT | O_EXCL, 0o600, count)
        if not handle or handle == ctypes.c_void_p(-1).value:
            raise Failure("cannot create semaphore %s: errno %d" % (name, ctypes.get_errno()))
        self.created.append(system_name)
        return handle

    def value(self, handle):
        result = ctypes.c_int(0)
        if self.sem_getvalue(handle, ctypes.byref(result)) != 0:
            raise Failure("sem_getvalue failed")
        return result.value

    def take(self, handle, seconds):
        """Takes one permit, polling, so that a broken engine fails the step instead of hanging the test."""
        deadline = time.monotonic() + seconds
        while self.sem_trywait(handle) != 0:
            if time.monotonic() > deadline:
                raise Failure("no permit on the semaphore within %s s" % seconds)
            time.sleep(0.002)

    def cleanup(self):
        for name in self.created:
            self.sem_unlink(name)


# ---- the script ----

class Peer:
    def __init__(self, steps):
        self.steps = steps
        self.connection = None
        self.reader = None
        self.semaphores = NamedSemaphores()
        self.response_semaphore = None
        self.request_semaphore = None

    def say(self, *words):
        print(" ".join(str(w) for w in words), flush=True)

    def run(self, listener):
        try:
            listener.settimeout(HANG_SECONDS)
            self.connection, _ = listener.accept()
            self.connection.settimeout(HANG_SECONDS)
            self.reader = Reader(self.connection)
            for step in self.steps:
                getattr(self, "step_" + step["op"])(step)
            self.say("RESULT ok")
            return 0
        except (Failure, EOFError, OSError) as failure:
            self.say("RESULT fail", failure)
            return 1
        finally:
            if self.connection:
                self.connection.close()
            self.semaphores.cleanup()

    def step_expect_login(self, step):
        """Reads the login request: class id 79 and three binary strings."""
        class_id = self.reader.i32()
        if class_id != LOGIN_REQUEST:
            raise Failure("login request has class id %d" % class_id)
        user, password, name = self.reader.string(), self.reader.string(), self.reader.string()
        raw = i32(class_id) + binary_string(user) + binary_string(password) + binary_string(name)
        self.say("LOGIN", raw.hex())
        if user != step.get("user", "") or password != step.get("password", ""):
            raise Failure("unexpected credentials %r %r" % (user, password))
        if step.get("semaphore") == "named":
            if not SEMAPHORE_NAME.match(name):
                raise Failure("semaphore name %r is not of the expected form" % name)
            self.response_semaphore = self.semaphores.open(name)
            self.say("SEMAPHORE", json.dumps({"name": name, "value": self.semaphores.value(self.response_semaphore)}))
        elif name != "":
            raise Failure("expected no semaphore name, got %r" % name)

    def step_refuse(self, step):
        self.send_bytes(i32(LOGIN_REFUSED) + binary_string(step["reason"]))

    def step_accept(self, step):
        document = bytes.fromhex(step["document_hex"]) if "document_hex" in step else track(step["root"])
        users = b"".join(user_info(name, user_id) for name, user_id in step.get("users", []))
        semaphore = step.get("request_semaphore", "")
        if step.get("create_request_semaphore"):
            self.request_semaphore = self.semaphores.create(semaphore, step.get("request_permits", 0))
        self.send_bytes(i32(LOGIN_SUCCEEDED) + byte_array(document) + binary_string(step.get("user", "engine")) +
                        i32(step.get("user_id", 1)) + i32(step.get("client_id_bit_count", 8)) + users +
                        i32(END_OF_LIST) + binary_string(semaphore))

    def step_send(self, step):
        """One message; with "flow_control" the peer first takes a permit of the engine's response-queue
        semaphore, as the application does."""
        if step.get("flow_control"):
            self.semaphores.take(self.response_semaphore, HANG_SECONDS)
        self.send_bytes(message(step["message"]))

    def step_expect_request(self, step):
        request = read_request(self.reader)
        self.say("REQUEST", json.dumps(request, sort_keys=True))
        if "request" in step and request != step["request"]:
            raise Failure("expected %s, got %s" % (json.dumps(step["request"], sort_keys=True),
                                                    json.dumps(request, sort_keys=True)))

    def step_release_request_permits(self, step):
        for _ in range(step.get("count", 1)):
            self.semaphores.sem_post(self.request_semaphore)

    def step_expect_response_permits(self, step):
        """Waits until the engine has given back every permit of its response-queue semaphore."""
        deadline = time.monotonic() + HANG_SECONDS
        while self.semaphores.value(self.response_semaphore) != step["value"]:
            if time.monotonic() > deadline:
                raise Failure("response-queue semaphore stays at %d, expected %d" %
                              (self.semaphores.value(self.response_semaphore), step["value"]))
            time.sleep(0.002)
        self.say("SEMAPHORE", json.dumps({"value": step["value"]}))

    def step_expect_close(self, step):
        """The engine closes its side; nothing more may arrive before that."""
        data = self.connection.recv(1)
        if data:
            raise Failure("expected the engine to close, got %s" % data.hex())

    def step_close(self, step):
        self.connection.shutdown(socket.SHUT_RDWR)

    def step_wait_line(self, step):
        """Waits for one line on stdin: lets the test decide when the script goes on."""
        if sys.stdin.readline() == "":
            raise Failure("stdin closed while waiting")

    def send_bytes(self, data):
        self.connection.sendall(data)


def main():
    with open(sys.argv[1]) as script:
        steps = json.load(script)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("PORT", listener.getsockname()[1], flush=True)
    status = Peer(steps).run(listener)
    listener.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
