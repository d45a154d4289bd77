#!/usr/bin/env python3
"""Checks that the includes between the folders of src/ run one way, and
that the portable headers include no Windows header.

    check_layers.py SRC_DIR    exit status 1, with one line per fault,
                               when a file includes a folder above its own
"""
import os
import re
import sys

# What each folder may include besides itself: a folder, or one file of
# a folder ("common/message_codes.h"). A folder missing here is a new one
# and must be given its place.
BELOW = {
    "common": [],
    "profile": [],
    "config": ["profile", "common"],
    # The rules, pure functions: of common only the portable headers.
    "core": ["config", "profile", "common/message_codes.h",
             "common/end_outcome.h"],
    # The session on Windows: asks the rules and the store, asks Windows.
    "session": ["core", "config", "profile", "common"],
    # The windows and their texts.
    "ui": ["session", "core", "config", "profile", "common"],
    # The program: start, single instance, loop, forced shutdown.
    "app": ["ui", "session", "core", "config", "profile", "common"],
    # The pipe's messages, which the service and its window share: of
    # common only the message codes.
    "protocol": ["common/message_codes.h"],
    # The configuration checker, a program of its own beside the guard:
    # only the portable layers.
    "verif": ["core", "config", "profile", "common"],
    # The service, which keeps the file, the clock and the end and speaks
    # to its window over the pipe: never the windows of the guard.
    "service": ["core", "config", "profile", "protocol", "common"],
}
# Built natively as well: their headers stand without the platform's.
PORTABLE_HEADERS = ("profile/", "config/", "core/", "protocol/",
                    "common/message_codes.h", "common/end_outcome.h")
# Portable in every file, with no platform body of its own.
PORTABLE_FOLDERS = ("core/", "protocol/")
WINDOWS_HEADERS = ("windows.h", "shellapi.h", "winver.h")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def faults_of(src, folder, name):
    path = os.path.join(src, folder, name)
    relative = folder + "/" + name
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            where = "%s:%d: %s" % (relative, number, target)
            top = target.split("/")[0] if "/" in target else None
            allowed = BELOW[folder]
            if (top in BELOW and top != folder and top not in allowed
                    and target not in allowed):
                yield where + " lies above " + folder
            if target.lower() not in WINDOWS_HEADERS:
                continue
            if relative.startswith(PORTABLE_FOLDERS):
                yield where + " in a portable folder"
            elif relative.endswith(".h") and relative.startswith(
                    PORTABLE_HEADERS):
                yield where + " in a portable header"


def main(src):
    faults = []
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in BELOW:
            faults.append(folder + ": a folder without a place in the layers")
            continue
        for name in sorted(os.listdir(os.path.join(src, folder))):
            if name.endswith((".h", ".cpp")):
                faults.extend(faults_of(src, folder, name))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
