#!/usr/bin/env python3
"""Checks that the includes between the folders of src/ run one way, and
that the portable headers include no Windows header.

    check_layers.py SRC_DIR    exit status 1, with one line per fault,
                               when a file includes a folder above its own
"""
import os
import re
import sys

# What each folder may include besides itself; a folder missing here is
# a new one and must be given its place.
BELOW = {
    "common": [],
    "profile": [],
    "config": ["profile", "common"],
    "session": ["config", "profile", "common"],
    "windows": ["config", "profile", "common"],
    "shell": ["session", "windows", "config", "profile", "common"],
    # The configuration checker, a program of its own beside the guard:
    # only the portable layers.
    "verif": ["config", "profile", "common"],
    # The pipe's messages, which the service and its window share: of
    # common only the message codes (see COMMON_ONLY).
    "protocol": ["common"],
}
# What a folder may include of common, when not all of it: the rest of
# common needs the platform's headers.
COMMON_ONLY = {"protocol": ("common/message_codes.h",)}
# Built natively as well: their headers stand without the platform's.
PORTABLE_HEADERS = ("profile/", "config/", "protocol/",
                    "common/message_codes.h")
# Portable in every file, with no platform body of its own.
PORTABLE_FILES = ("protocol/",)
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
            if top in BELOW and top != folder and top not in BELOW[folder]:
                yield where + " lies above " + folder
            if top == "common" and target not in COMMON_ONLY.get(
                    folder, (target,)):
                yield where + " is not among what " + folder + " may use"
            portable = relative.startswith(PORTABLE_FILES) or (
                relative.endswith(".h") and relative.startswith(
                    PORTABLE_HEADERS))
            if portable and target.lower() in WINDOWS_HEADERS:
                yield where + " in a portable file"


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
