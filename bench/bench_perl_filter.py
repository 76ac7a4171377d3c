#!/usr/bin/python3
"""Source::Relay::Call: compile time of large generated Perl sources through
a one-shot filter (the whole source returned at once, then handed out line
by line) and through a line-by-line pass-through filter, against the same
sources compiled with no filter."""

import os

from benchlib import BUILD, WORK, best_of, row

N = 200_000
PERL = "/usr/bin/perl"
LIB = os.path.join(BUILD, "perl-lib")

MODULES = {
    # Reads everything below it in large blocks, returns it in one piece.
    "OneShot.pm": """package OneShot;
use Source::Relay::Call;
sub import {
    my $done = 0;
    filter_add(sub {
        return 0 if $done++;
        my $status;
        1 while ($status = filter_read(1 << 20)) > 0;
        return $status < 0 ? $status : 1;
    });
}
1;
""",
    # Hands on each line as it comes.
    "PassLine.pm": """package PassLine;
use Source::Relay::Call;
sub import { filter_add(sub { filter_read() }) }
1;
""",
}
for name, text in MODULES.items():
    with open(os.path.join(WORK, name), "w") as f:
        f.write(text)


def source(lines, use):
    path = os.path.join(WORK, f"src-{use or 'plain'}-{lines}.pl")
    with open(path, "w") as f:
        if use:
            f.write(f"use {use};\n")
        for i in range(lines):
            f.write(f"$main::v{i % 100} = {i} + 1;\n")
    return path


def compile_time(lines, use):
    cmd = [PERL, f"-I{LIB}", f"-I{WORK}", "-c", source(lines, use)]
    wall, _, status = best_of(3, cmd)
    assert status == 0, (cmd, status)
    return wall


plain = compile_time(N, None)
one_n = compile_time(N, "OneShot")
one_2n = compile_time(2 * N, "OneShot")
line_n = compile_time(N, "PassLine")

print(f"perl -c of {N} lines: no filter {plain:.3f} s, line-by-line filter {line_n:.3f} s, "
      f"one-shot filter {one_n:.3f} s; one-shot filter on {2 * N} lines {one_2n:.3f} s")
row("Source::Relay::Call", f"one-shot filter, compile {2 * N} lines", f"{one_2n:.3f} s",
    f"{one_n:.3f} s for {N} lines", one_2n / one_n, "<= 2.3")
row("Source::Relay::Call", f"line-by-line filter, compile {N} lines", f"{line_n:.3f} s",
    f"{plain:.3f} s unfiltered", line_n / plain, "<= 3")
