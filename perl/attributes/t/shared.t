# ": shared" from the language reaches the interpreter's sharing hook through
# this module: a change made in a thread is seen by the parent.
use strict;
use warnings;
use Config;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
BEGIN { plan skip_all => 'perl built without threads' unless $Config{useithreads} }
use threads;
use threads::shared;
use OurAttributes;

my $count : shared = 1;
my @list : shared;
my %map : shared;
my $private = 1;

threads->create(sub {
    $count = 2;
    push @list, 'from the thread';
    $map{key} = 'value';
    $private = 2;
})->join;

is($count, 2, 'shared scalar changed in the thread');
is_deeply(\@list, ['from the thread'], 'shared array');
is_deeply(\%map, {key => 'value'}, 'shared hash');
is($private, 1, 'an unshared variable keeps its own copy');
ok(defined is_shared($count), 'is_shared agrees');

my $late = 5;
attributes->import(__PACKAGE__, \$late, 'shared');
threads->create(sub { $late = 6 })->join;
is($late, 6, 'shared at run time through attributes->import');

our_copy_ok();
done_testing;
