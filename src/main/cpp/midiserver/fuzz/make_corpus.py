#!/usr/bin/env python3
"""Writes the seed inputs of MidiInputFuzz: real message sequences of the MIDI provider connection
(application to engine) and of a MIDI port (running status, system-exclusive messages split across reads,
real-time bytes inside other messages), in the target's layout: one byte for the size of the raw reads, the
little-endian length of the messages, the messages, the raw bytes."""
import os
import struct


def i32(value):
    return struct.pack("<i", value)


def f32(value):
    return struct.pack("<f", value)


def string(text):
    data = text.encode("ascii")
    return i32(len(data)) + data


def strings(names):
    return i32(len(names)) + b"".join(string(n) for n in names)


def seed(piece, messages=b"", raw=b""):
    return bytes([piece - 1]) + struct.pack("<H", len(messages)) + messages + raw


# And(Equals(BitAnd(Status, 0xF0), 0xB0), Equals(Data1, 7)): controller 7 on any channel.
CONTROLLER_SEVEN = b"".join(i32(v) for v in (0, 3, 9, 23, 21, 0xF0, 21, 0xB0, 3, 24, 21, 7))

NOTE_INPUT = (bytes([9]) + i32(0) + i32(1) + b"\x01"                      # add note input 1, part of OMNI
              + bytes([10]) + i32(0) + i32(1) + i32(1) + i32(0xF0) + i32(0x90)  # only note ons
              + bytes([11]) + i32(0) + i32(1) + bytes((k + 12) & 0x7F for k in range(128))
              + bytes([12]) + i32(0) + i32(1) + bytes(min(127, v * 2) for v in range(128))
              + bytes([13]) + i32(0) + i32(1) + b"\x01"
              + bytes([15]) + i32(0) + i32(1) + bytes([0, 2, 1])
              + bytes([21]) + i32(0) + i32(1) + b"\x01" + bytes([0, 48])
              + bytes([16]) + i32(0) + i32(1) + bytes([0x91, 60, 100]))

SEEDS = {
    "running-status": seed(16, raw=bytes([0x90, 0x3C, 0x64, 0x40, 0x64, 0x3E, 0x00, 0x40, 0x00,
                                          0xB0, 0x07, 0x40, 0x0A, 0x20, 0xC3, 0x05, 0x06, 0xE0, 0x00, 0x40])),
    "sysex-split-across-reads": seed(2, raw=bytes([0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x90, 0x3C, 0x64])),
    "sysex-longer-than-the-buffer": seed(16, raw=bytes([0xF0]) + bytes(range(0x60)) * 12 + bytes([0xF7, 0x80, 0x3C, 0x00])),
    "realtime-inside-messages": seed(3, raw=bytes([0x90, 0x3C, 0xF8, 0x64, 0xB0, 0x07, 0xFA, 0x40, 0xF2, 0x10,
                                                   0xFC, 0x07, 0xC0, 0xFE, 0x05, 0xF0, 0x43, 0xF8, 0x10, 0xF7])),
    "note-input": seed(5, NOTE_INPUT, bytes([0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00, 0xA0, 0x3C, 0x20,
                                             0xE1, 0x00, 0x50, 0xD2, 0x40, 0x91, 0x40, 0x30])),
    "expression-and-matchers": seed(4, bytes([29]) + i32(0) + i32(0) + CONTROLLER_SEVEN
                                    + bytes([30]) + i32(0) + i32(0) + bytes([31]) + i32(0),
                                    bytes([0xB0, 0x07, 0x40, 0xB5, 0x07, 0x7F, 0xB0, 0x08, 0x01])),
    "keyboard-and-forwarding": seed(8, bytes([17]) + i32(0) + i32(60) + i32(0) + b"\x01"
                                    + bytes([18]) + i32(0) + i32(64) + i32(0) + b"\x01"
                                    + bytes([19]) + b"\x00"
                                    + bytes([22]) + i32(60) + f32(0.8) + bytes([23]) + i32(60) + f32(0.0)
                                    + bytes([24]) + i32(62) + f32(0.5) + bytes([25]) + i32(62) + f32(0.5)
                                    + bytes([26]) + i32(62) + f32(300.0) + bytes([27]) + i32(62) + f32(25.0)
                                    + bytes([28]) + i32(62) + f32(-0.5)
                                    + bytes([34]) + i32(0) + i32(0x90) + i32(61) + i32(90),
                                    bytes([0x90, 0x3C, 0x64, 0x90, 0x3C, 0x00, 0xB0, 0x40, 0x7F])),
    "ports-and-output": seed(1, bytes([32]) + strings(["Dummy In"]) + strings(["Dummy Out"])
                             + bytes([2]) + i32(1) + string("Dummy In")
                             + bytes([3]) + i32(1) + string("Dummy Out")
                             + bytes([6]) + i32(1) + i32(0x403C90)
                             + bytes([7]) + i32(1) + i32(6) + bytes([0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7])
                             + bytes([34]) + i32(1) + i32(0xF2) + i32(0x10) + i32(0x07)
                             + bytes([4]) + i32(1) + bytes([5]) + i32(1) + bytes([14]) + i32(0) + i32(3)
                             + bytes([33]) + strings(["Dummy In"]) + strings([]),
                             bytes([0xF2, 0x10, 0x07, 0xFA, 0xF8, 0xFC])),
}


def main():
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(directory, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
