#!/usr/bin/env python3
"""Cross-check the scores of `vantorix-cli search` against a second, independent
implementation of the four measures written with Pillow and NumPy.

    crosscheck_measures.py CLI FOLDER [--corpus-from DIR ...] [--count N] [--sought N]
                           [--jpeg-draft]

CLI is the built vantorix-cli program, FOLDER the pictures to search. With
--corpus-from, FOLDER (new or empty) is first filled with about N pictures taken
evenly from the JPEG and PNG files under the given folders, plus rescaled,
recompressed and re-encoded copies of the first two, some in a subfolder.

For each sought picture (--sought pictures of FOLDER spread evenly by name, the
first included) and each measure the program runs
`CLI search PICTURE FOLDER --measure M --threshold 0`, reads its rows and
compares each candidate's score with the reference:

  name                  must be the same text, exactly;
  dhash, dhash 7x6,     differ only by the scaling filter and the decode path, so
  histogram, colour     the report gives the largest and the mean absolute
                        difference and how many texts agree exactly.

The reference scales with Pillow's box filter (area average) on a full decode;
--jpeg-draft lets libjpeg decode JPEGs at a reduced DCT scale first, as a fast
reader would, which separates the filter's share of the difference from the
decoder's. Exit status: 0 when every file is listed where it should be and the
name scores agree, 1 otherwise, 2 on a usage error.

Needs Python 3 with Pillow and NumPy (Debian: python3-pil, python3-numpy).
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
from collections import Counter

import numpy as np
from PIL import Image

Image.MAX_IMAGE_PIXELS = None

EXTENSIONS = (".jpg", ".jpeg", ".png", ".JPG", ".JPEG", ".PNG")


# ---------------------------------------------------------------- names and texts

def split_name(name):
    """(stem, extension): the extension runs from the last dot, when some character
    other than a dot stands before it."""
    dot = name.rfind(".")
    if dot <= 0 or name[:dot].strip(".") == "":
        return name, ""
    return name[:dot], name[dot:]


def is_candidate(name):
    return split_name(name)[1] in EXTENSIONS


def number_text(value):
    """Shortest text that reads back as the same double, at least one digit after the point."""
    text = repr(float(value))
    if "e" in text or "E" in text:
        from decimal import Decimal
        text = format(Decimal(text), "f")
        if "." not in text:
            text += ".0"
    return text


def score_text(score):
    # round() works on the exact value of the double and sends halves to even.
    return number_text(round(score, 2))


def unescape(field):
    out, i = [], 0
    while i < len(field):
        c = field[i]
        if c == "\\" and i + 1 < len(field):
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(field[i + 1], field[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


# ---------------------------------------------------------------- the measures

def overlap_ratio(a, b):
    """2M / L over code points, M the size of the multiset intersection."""
    length = len(a) + len(b)
    if length == 0:
        return 1.0
    common = sum((Counter(a) & Counter(b)).values())
    return (2 * common) / length


def open_picture(path, draft_size, use_draft):
    im = Image.open(path)
    if use_draft and draft_size and im.format == "JPEG":
        im.draft("RGB", draft_size)
    im.load()
    return im


def to_rgba(im):
    return im if im.mode == "RGBA" else im.convert("RGBA")


def resize_bands(rgba, size):
    """Area-average resize of each band on its own: no premultiplied alpha, so the
    colour of a transparent pixel is kept as it is."""
    if rgba.size == size:
        return rgba
    return Image.merge("RGBA", [band.resize(size, Image.BOX) for band in rgba.split()])


def grey_bt601(rgba):
    a = np.asarray(rgba, dtype=np.float64)
    # 0.299, 0.587, 0.114 on red, green and blue, rounded to the nearest level.
    return np.floor(a[..., 0] * 0.299 + a[..., 1] * 0.587 + a[..., 2] * 0.114 + 0.5).astype(np.int32)


def difference_code(path, grid, use_draft):
    w, h = grid
    im = open_picture(path, (w, h), use_draft)
    grey = grey_bt601(resize_bands(to_rgba(im), (w, h)))  # rows y, columns x
    bits = []
    for x in range(w - 1):
        for y in range(h):
            bits.append(1 if grey[y, x + 1] < grey[y, x] else 0)
    return bits


def rgb_histogram(path, use_draft):
    im = open_picture(path, (256, 256), use_draft)
    a = np.asarray(resize_bands(to_rgba(im), (256, 256)), dtype=np.int64)
    counts = []
    for band in range(3):  # alpha is dropped, not blended
        counts.extend(int(c) for c in np.bincount(a[..., band].ravel(), minlength=256))
    return counts


def histogram_similarity(h1, h2):
    total = 0.0
    for a, b in zip(h1, h2):
        total += 1.0 if a == b else 1.0 - abs(a - b) / max(a, b)
    return total / 768


def fit_size(w, h, box):
    if w <= box[0] and h <= box[1]:
        return w, h
    factor = min(box[0] / w, box[1] / h)
    return max(1, min(box[0], round(w * factor))), max(1, min(box[1], round(h * factor)))


def dominant_colour(path, box, use_draft):
    im = open_picture(path, None, False)
    size = fit_size(im.width, im.height, box)
    if use_draft:
        im = open_picture(path, size, True)
    small = np.asarray(resize_bands(to_rgba(im), size), dtype=np.uint32).reshape(-1, 4)
    packed = small[:, 0] << 24 | small[:, 1] << 16 | small[:, 2] << 8 | small[:, 3]
    values, counts = np.unique(packed, return_counts=True)  # a fixed order: by value
    best, result = 0.0, (0, 0, 0)
    for value, count in zip(values.tolist(), counts.tolist()):
        r, g, b, alpha = value >> 24, (value >> 16) & 255, (value >> 8) & 255, value & 255
        if alpha == 0:
            continue
        rf, gf, bf = r / 255.0, g / 255.0, b / 255.0
        hi, lo = max(rf, gf, bf), min(rf, gf, bf)
        saturation = 0.0 if hi == lo else (hi - lo) / hi
        luma = (2104 * r + 4130 * g + 802 * b + 4096 + 131072) >> 13
        if (luma - 16.0) / 219 > 0.9:
            continue
        score = (saturation + 0.1) * count
        if score > best:
            best, result = score, (r, g, b)
    return result


def colour_similarity(c1, c2):
    d = math.sqrt(sum((x - y) ** 2 for x, y in zip(c1, c2)))
    return (1 - d / 441.67) * 100


MEASURES = {
    # name: (cli arguments, feature of one picture, score of two features)
    "dhash": (["--measure", "dhash"],
              lambda p, draft: difference_code(p, (51, 50), draft),
              lambda a, b: (100 / 50 ** 2) * (2500 - sum(x != y for x, y in zip(a, b)))),
    "dhash 7x6": (["--measure", "dhash", "--no-recursion"],
                  lambda p, draft: difference_code(p, (7, 6), draft),
                  lambda a, b: 100 - 2.38 * sum(x != y for x, y in zip(a, b))),
    "histogram": (["--measure", "histogram"],
                  rgb_histogram,
                  lambda a, b: 100 * histogram_similarity(a, b)),
    "colour": (["--measure", "colour"],
               lambda p, draft: dominant_colour(p, (200, 200), draft),
               colour_similarity),
    "name": (["--measure", "name"],
             lambda p, draft: split_name(os.path.basename(p))[0],
             lambda a, b: 100 * overlap_ratio(a, b)),
}


# ---------------------------------------------------------------- corpus

def build_corpus(folder, sources, count):
    if os.path.exists(folder) and os.listdir(folder):
        sys.exit(f"{folder} is not empty; --corpus-from fills a new or empty folder")
    found = []
    for source in sources:
        for root, dirs, files in os.walk(source):
            dirs.sort()
            found.extend((source, os.path.join(root, f)) for f in sorted(files) if is_candidate(f))
    if not found:
        sys.exit("no JPEG or PNG files under " + ", ".join(sources))
    step = max(1, len(found) / count)
    chosen = [found[int(i * step)] for i in range(min(count, len(found)))]
    os.makedirs(os.path.join(folder, "variants"), exist_ok=True)
    copied = []
    for source, path in chosen:
        # Wallpaper sets name their files by size: the path below the source names the copy.
        name = os.path.relpath(path, source).replace(os.sep, "_")
        target = os.path.join(folder, name)
        if os.path.exists(target):
            continue
        shutil.copyfile(path, target)
        copied.append(target)
    copied.sort()
    # Copies of the first two, which are also the first sought pictures.
    for original in copied[:2]:
        stem = split_name(os.path.basename(original))[0]
        im = Image.open(original)
        rgb = im.convert("RGB")
        half = rgb.resize((max(1, rgb.width // 2), max(1, rgb.height // 2)), Image.LANCZOS)
        half.save(os.path.join(folder, stem + "_half.jpg"), quality=85)
        rgb.save(os.path.join(folder, stem + "_q40.jpg"), quality=40)
        im.save(os.path.join(folder, "variants", stem + "_reencoded.png"))
        small = rgb.resize((640, max(1, round(rgb.height * 640 / rgb.width))), Image.BICUBIC)
        small.save(os.path.join(folder, "variants", stem + "_640.jpg"), quality=92)
    print(f"corpus: {len(copied)} pictures and {4 * min(2, len(copied))} copies in {folder}")


def candidates(folder):
    out = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        out.extend(os.path.join(root, f) for f in files if is_candidate(f))
    return out


# ---------------------------------------------------------------- comparison

def run_cli(cli, sought, folder, arguments):
    command = [cli, "search", sought, folder, "--threshold", "0"] + arguments
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} ended with {done.returncode}:\n{done.stderr}")
    rows = {}
    for line in done.stdout.splitlines():
        fields = [unescape(f) for f in line.split("\t")]
        score, folder_text, stem, extension = fields[:4]
        rows[os.path.normpath(os.path.join(folder_text, stem + extension))] = score
    unreadable = [line[len("unreadable: "):] for line in done.stderr.splitlines()
                  if line.startswith("unreadable: ")]
    return rows, unreadable


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cli", help="the vantorix-cli program")
    parser.add_argument("folder", help="the folder of pictures to search")
    parser.add_argument("--corpus-from", nargs="+", metavar="DIR",
                        help="first fill FOLDER with pictures from these folders")
    parser.add_argument("--count", type=int, default=50, help="pictures for --corpus-from (50)")
    parser.add_argument("--sought", type=int, default=3, help="sought pictures (3)")
    parser.add_argument("--jpeg-draft", action="store_true",
                        help="reference decodes JPEGs at a reduced DCT scale")
    args = parser.parse_args()
    if args.count < 1 or args.sought < 1:
        parser.error("--count and --sought want a positive number")

    folder = os.path.abspath(args.folder)
    if args.corpus_from:
        build_corpus(folder, args.corpus_from, args.count)
    files = candidates(folder)
    top = sorted(f for f in files if os.path.dirname(f) == folder)
    # The first by name (with --corpus-from, the one with copies) and others spread evenly.
    sought_list = sorted({top[i * len(top) // args.sought] for i in range(args.sought)}) if top else []
    if not sought_list:
        sys.exit("no pictures in " + folder)

    failures = 0
    print(f"{len(files)} candidates, {len(sought_list)} sought pictures, "
          f"reference decode: {'DCT-scaled JPEG' if args.jpeg_draft else 'full'}")
    print(f"{'measure':<10} {'files':>6} {'same text':>10} {'max |diff|':>11} {'mean |diff|':>12}  worst")
    for measure, (cli_arguments, feature, score) in MEASURES.items():
        single = "--no-recursion" in cli_arguments
        scanned = [f for f in files if os.path.dirname(f) == folder] if single else files
        features = {f: feature(f, args.jpeg_draft) for f in scanned}
        diffs, same, worst = [], 0, ("", 0.0)
        for sought in sought_list:
            rows, unreadable = run_cli(args.cli, sought, folder, cli_arguments)
            if unreadable:
                print(f"  {measure}: unreadable by the program: {unreadable}")
                failures += 1
            reference_sought = features.get(sought) or feature(sought, args.jpeg_draft)
            for f in scanned:
                expected = score(reference_sought, features[f])
                got = rows.get(os.path.normpath(f))
                if got is None:
                    # Only the colour similarity goes below 0, and only just: a filter
                    # difference may leave a score near 0 out.
                    if expected >= (0 if measure == "name" else 1):
                        print(f"  {measure}: {f} missing (reference {score_text(expected)})")
                        failures += 1
                    continue
                if f == sought and got != "100.0":
                    print(f"  {measure}: {f} against itself gives {got}")
                    failures += 1
                if got == score_text(expected):
                    same += 1
                elif measure == "name":
                    print(f"  name: {os.path.basename(sought)} / {os.path.basename(f)}: "
                          f"program {got}, reference {score_text(expected)}")
                    failures += 1
                diff = abs(float(got) - round(expected, 2))
                diffs.append(diff)
                if diff > worst[1]:
                    worst = (f"{os.path.basename(sought)} / {os.path.basename(f)} "
                             f"(program {got}, reference {score_text(expected)})", diff)
        mean = sum(diffs) / len(diffs) if diffs else 0.0
        print(f"{measure:<10} {len(diffs):>6} {same:>10} {max(diffs, default=0.0):>11.4f} "
              f"{mean:>12.4f}  {worst[0]}")
    print("agreement: " + ("as required" if failures == 0 else f"{failures} problem(s)"))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
