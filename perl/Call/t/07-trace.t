# The trace messages.  No operation of the module switches them on, so a
# debugger sets trace_enabled in the per-interpreter block right after it
# is made, then lets the program run: a filter that returns a whole text,
# and a filter stacked on it that reads it in blocks of 4 bytes.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);
use RelayTest;

my ($gdb) = grep { -x } map { "$_/gdb" } split /:/, $ENV{PATH};
plan(skip_all => 'gdb not installed') unless $gdb;
plan(skip_all => 'gdb does not run under the preloaded sanitizer runtime') if $ENV{TOOLS_SANITIZED};

my $dir = tempdir(CLEANUP => 1);
my $err = "$dir/trace.err";
my $upper = q{BEGIN { Source::Relay::Call::real_import(sub { Source::Relay::Call::filter_read(4) }, 'Upper', 1) }};
my $text = "$upper\n\$v=123456;";
my $script = source_file(<<PERL);
BEGIN { open STDERR, '>', '$err' or die }
BEGIN {
    require Source::Relay::Call;
    my \$done = 0;
    Source::Relay::Call::real_import(sub {
        return 0 if \$done++;
        1 while Source::Relay::Call::filter_read() > 0;
        \$_ = q\0$text\0;
        return 1;
    }, 'Lower', 1);
}
this line is read and dropped by the lower filter
PERL

my @lib = map { "-I$_" } @INC;
my $out = do {
    # gdb's own chatter goes nowhere; its standard output is read.
    open my $saved, '>&', \*STDERR or die "dup: $!";
    open STDERR, '>', '/dev/null' or die "/dev/null: $!";
    open my $fh, '-|', $gdb, qw(-q -batch -nx),
        -ex => 'set breakpoint pending on', -ex => 'break boot_Source__Relay__Call', -ex => 'run',
        -ex => 'break Perl_my_cxt_init', -ex => 'continue', -ex => 'finish', -ex => 'set $cxt = $rax',
        -ex => 'break Perl_xs_boot_epilog', -ex => 'continue', -ex => 'set var *(int *)$cxt = 1',
        -ex => 'delete', -ex => 'continue', '--args', $^X, @lib, $script
        or die "$gdb: $!";
    open STDERR, '>&', $saved or die "dup: $!";
    local $/;
    my $o = <$fh>;
    close $fh;
    $o // '';
};
plan(skip_all => 'gdb cannot trace processes here') unless $out =~ /^Breakpoint 1, boot_Source__Relay__Call/m;

open my $fh, '<', $err or die "$err: $!";
my $trace = do { local $/; <$fh> };
my $full = "$text]";
my $expected = <<TRACE;
**** In filter_call - maxlen = 0, out len buf = 0 idx = 0 my_sv = 0 []
gonna call Lower::filter
status = 1, length op buf = 110 [$full
recycle 0 - leaving 10, returning 100 [$upper
] at $script line LINE.
**** In filter_call - maxlen = 0, out len buf = 0 idx = 0 my_sv = 0 []
gonna call Upper::filter
**** In filter_call - maxlen = 4, out len buf = 0 idx = 1 my_sv = 10 [$full
BLOCK(1): size = 10, maxlen = 4
status = 4, length op buf = 4 [\$v=1]
gonna call Upper::filter
**** In filter_call - maxlen = 4, out len buf = 0 idx = 1 my_sv = 6 [$full
BLOCK(1): size = 6, maxlen = 4
status = 4, length op buf = 4 [2345]
gonna call Upper::filter
**** In filter_call - maxlen = 4, out len buf = 0 idx = 1 my_sv = 2 [$full
BLOCK(1): size = 2, maxlen = 4
status = 2, length op buf = 2 [6;]
gonna call Upper::filter
**** In filter_call - maxlen = 4, out len buf = 0 idx = 1 my_sv = 0 []
gonna call Lower::filter
status = 0, length op buf = 0 []
filter_read 1 returned 0 , returning 0
status = 0, length op buf = 0 []
filter_read 0 returned 0 , returning 10
TRACE
$trace =~ s/ line \d+\.\n/ line LINE.\n/;
is($trace, $expected, 'every trace message, in order, byte for byte');

done_testing;
