#!/usr/bin/python3
"""Tie::Hash::MatchGroups: fetches per second through the tied hash, and how
many times a plain hash fetch's cost that is (same run, same loop)."""

import os
import subprocess

from benchlib import BUILD, row

PERL_LIB = os.path.join(BUILD, "perl-lib")
N = 1_000_000

SCRIPT = r"""
use strict;
use warnings;
use Time::HiRes qw(time);
use Tie::Hash::MatchGroups;

my $n = shift;
tie my %groups, 'Tie::Hash::MatchGroups';
my %plain = (year => '2024');
'2024-05-17' =~ /(?<year>\d+)-(?<month>\d+)-(?<day>\d+)/ or die;
$groups{year} eq '2024' or die;

sub best (&) {
    my ($code) = @_;
    my $best;
    for (1 .. 3) {
        my $t = time;
        $code->();
        my $dt = time - $t;
        $best = $dt if !defined $best || $dt < $best;
    }
    return $best;
}
my $x;
my $tied = best { $x = $groups{year} for 1 .. $n };
my $plain = best { $x = $plain{year} for 1 .. $n };
my $empty = best { $x = 1 for 1 .. $n };
printf "%.6f %.6f %.6f\n", $tied, $plain, $empty;
"""

out = subprocess.run(["perl", f"-I{PERL_LIB}", "-e", SCRIPT, str(N)],
                     check=True, capture_output=True, text=True).stdout.split()
tied, plain, empty = map(float, out)
# The bare loop's own cost is taken off both sides before comparing.
tied_net, plain_net = max(tied - empty, 1e-9), max(plain - empty, 1e-9)
print(f"{N} fetches: tied {tied:.3f} s, plain hash {plain:.3f} s, empty loop {empty:.3f} s")
row("MatchGroups", "FETCH through the tie, 1M in a loop", f"{N / tied_net / 1e6:.2f} M/s",
    f"plain hash fetch {N / plain_net / 1e6:.1f} M/s", tied_net / plain_net,
    "record only (x plain cost)")
