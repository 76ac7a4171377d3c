# Filters in several interpreters at once: every thread has its own
# per-interpreter block and filters its own files.
use strict;
use warnings;
use Config;
BEGIN {
    unless ($Config{useithreads}) {
        require Test::More;
        Test::More::plan(skip_all => 'perl built without threads');
    }
}
use threads;
use threads::shared;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use RelayTest;
require Relay::Rot13;
require Relay::Subst;

# Stacked filters whose lower one switches itself off part way: this reads
# the right stage only if the running filter's index is the thread's own.
my $stacked = source_file("use Relay::Subst p => 'q', stop_at => 'STOP';\n"
                          . "use Relay::Subst q => 'Q';\n"
                          . "my \@r = ('p');\n" . ("push \@r, 'p';\n" x 200)
                          . "push \@r, 'q'; # STOP\npush \@r, 'p';\njoin ':', \@r[0, -3, -2, -1];\n");
my $rot = source_file("use Relay::Rot13 size => 3;\n" . rot13("join '-', map { uc } qw(a b c);\n"));

# Threads start their work together, so that their filters overlap.
my $started :shared = 0;
my $wanted = 3;

sub work {
    my ($rounds, $wait) = @_;
    if ($wait) {
        lock $started;
        $started++;
        cond_broadcast $started;
        cond_wait $started while $started < $wanted;
    }
    my %seen;
    for (1 .. $rounds) {
        $seen{do $stacked // "error: $@"}++;
        $seen{do $rot // "error: $@"}++;
    }
    return join ',', map { "$_=$seen{$_}" } sort keys %seen;
}

my @threads = map { threads->create(\&work, 100, 1) } 1 .. $wanted;
is($_->join, 'A-B-C=100,Q:Q:Q:p=100', 'thread ' . $_->tid . ' filtered every file right') for @threads;
is(work(20), 'A-B-C=20,Q:Q:Q:p=20', 'and the main interpreter still does');

# The module loaded for the first time inside a thread.
my $script = source_file(<<PERL);
use threads;
print threads->create(sub { require Relay::Rot13; do q{$rot} // \$@ })->join, "\\n";
print defined(&Source::Relay::Call::filter_read) ? "loaded\\n" : "not loaded\\n";
PERL
open my $child, '-|', $^X, map({ "-I$_" } @INC), $script or die "$^X: $!";
is(join('', <$child>), "A-B-C\nnot loaded\n", 'a require inside a thread loads and filters in that thread only');

done_testing;
