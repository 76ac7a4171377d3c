# No scalar outlives the calls that applied or reported attributes.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
BEGIN {
    eval { require Test::LeakTrace; Test::LeakTrace->import; 1 }
        or plan(skip_all => 'Test::LeakTrace not installed');
}
use OurAttributes;
use attributes qw(get reftype);

{
    package Handler;
    sub MODIFY_CODE_ATTRIBUTES { my ($pkg, $ref, @attrs) = @_; return grep { $_ ne 'Mine' } @attrs }
    sub FETCH_CODE_ATTRIBUTES { ('Mine') }
}

no warnings 'prototype';
sub target;
my $code = do { package Handler; sub { 1 } };
my @list;

no_leaks_ok {
    for (1 .. 100) {
        attributes::_modify_attrs(\&target, 'method', 'lvalue', 'prototype($$)', 'Bent', '-method');
        attributes::_modify_attrs(\@list, 'shared', 'lvalue', "Wide\x{263a}");
        my @back = attributes::_fetch_attrs(\&target);
        my $pkg = attributes::_guess_stash($code);
        my $none = attributes::_guess_stash(\@list);
        my $type = reftype(bless {}, 'Blessed');
    }
} 'native calls';

no_leaks_ok {
    for (1 .. 100) {
        attributes->import('Handler', $code, 'method', 'Mine', 'prototype($)');
        my @attrs = get($code);
        eval { attributes->import('Handler', $code, 'Unknown') };
        eval { attributes::_modify_attrs(\&target, 'prototype(x') };
        eval { attributes::_modify_attrs(\@list, '-shared') };
    }
} 'the Perl half, errors included';

our_copy_ok();
done_testing;
