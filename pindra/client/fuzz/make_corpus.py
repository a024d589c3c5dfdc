#!/usr/bin/env python3
"""Writes the seed inputs of ClientDecoderFuzz: messages of the application to a replica of probes (object
ids 1 to 3, member ids of the request tests' replica model), encoded by the stand-in application's own
packer."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "test", "peer"))
import peer  # noqa: E402

SEEDS = {
    "int32-change": [{"kind": "int32", "object": 1, "member": 5002, "value": 7}],
    "unknown-object": [{"kind": "int32", "object": 42, "member": 5002, "value": 1}],
    "unknown-member": [{"kind": "int32", "object": 2, "member": 9999, "value": 1}],
    "bool-and-string": [{"kind": "bool", "object": 2, "member": 5001, "value": True},
                        {"kind": "string", "object": 3, "member": 5006, "value": "Lead \u00e9"}],
    "double-on-int32": [{"kind": "double", "object": 1, "member": 5002, "value": 1.0}],
    "composite": [{"kind": "composite", "requests": [
        {"kind": "int32", "object": 1, "member": 5002, "value": 4},
        {"kind": "int32_value", "value": 77},
        {"kind": "composite", "requests": [{"kind": "double", "object": 2, "member": 5005, "value": 0.5}]}]}],
    "users": [{"kind": "user_added", "name": "carol", "id": 9}, {"kind": "user_removed", "id": 9},
              {"kind": "user_removed", "id": 77}],
    "answers": [{"kind": "error_value"}, {"kind": "void_value"}, {"kind": "double_value", "value": 0.5}],
    "enum-change": [{"kind": "enum", "object": 1, "member": 5008, "value": 6}],
    "sync-change": [{"kind": "int64", "sync": True, "object": 3, "member": 5003, "value": 1 << 40}],
}


def main():
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(directory, exist_ok=True)
    for name, messages in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as seed:
            seed.write(b"".join(peer.message(m) for m in messages))


if __name__ == "__main__":
    main()
