# The native functions, called directly.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use OurAttributes;
use attributes ();

use constant { METHOD => 0x1, LVALUE => 0x2, ANON => 0x80, CLONED => 0x40, ANONCONST => 0x20000 };

# Prototype warnings are looked at in their own subtest only.
sub modify { no warnings qw(illegalproto prototype); attributes::_modify_attrs(@_) }
sub usage_re { my $params = quotemeta shift; qr/^Usage: attributes::\w+\($params\)/ }

subtest 'arguments' => sub {
    is(prototype(\&attributes::_modify_attrs), undef, '_modify_attrs has no prototype');
    is(prototype("attributes::$_"), '$', "$_ has prototype \$") for qw(_fetch_attrs _guess_stash reftype);
    is_deeply([modify(\my $x)], [], 'a reference alone: nothing handed back');
    like(eval { modify(); 1 } // $@, usage_re('@attributes'), 'no argument');
    like(eval { modify(undef, 'method'); 1 } // $@, usage_re('@attributes'), 'undefined first argument');
    like(eval { modify('main::f', 'method'); 1 } // $@, usage_re('@attributes'), 'a name is no reference');
};

subtest 'a declared, not yet defined sub' => sub {
    sub later;
    is_deeply([modify(\&later, 'method', 'lvalue', 'prototype($$)')], [], 'nothing handed back');
    is(flags_of(\&later) & (METHOD | LVALUE), METHOD | LVALUE, 'method and lvalue set');
    is(prototype(\&later), '$$', 'prototype set');
    is_deeply([attributes::_fetch_attrs(\&later)], [qw(lvalue method)], 'fetched: lvalue, then method');
    is_deeply([modify(\&later, '-method', '-lvalue')], [], 'negated: nothing handed back');
    is(flags_of(\&later) & (METHOD | LVALUE), 0, 'both flags cleared');
    is_deeply([attributes::_fetch_attrs(\&later)], [], 'nothing to fetch');
};

subtest 'lvalue on subs already defined' => sub {
    sub plain { 1 }
    sub already : lvalue { my $x }
    is_deeply([modify(\&plain, 'lvalue')], ['lvalue'], 'making a compiled sub lvalue is told');
    ok(flags_of(\&plain) & LVALUE, 'and the flag is set all the same');
    is_deeply([modify(\&already, 'lvalue')], [], 'already lvalue: nothing to tell');
    is_deeply([modify(\&already, '-lvalue')], ['-lvalue'], 'un-lvalue a compiled sub is told, "-" kept');
    is(flags_of(\&already) & LVALUE, 0, 'flag cleared');
    my $xsub = \&attributes::reftype;
    is_deeply([modify($xsub, 'lvalue')], [], 'a native sub takes it silently');
    modify($xsub, '-lvalue');
};

subtest 'const' => sub {
    sub named { 1 }
    is_deeply([modify(\&named, 'const')], ['const'], 'named sub: handed back');
    ok(flags_of(\&named) & ANONCONST, 'flag set all the same');
    is_deeply([modify(\&named, 'const')], [], 'second time: already carries it');
    is_deeply([modify(\&named, '-const')], [], 'negated: not handed back');
    is(flags_of(\&named) & ANONCONST, 0, 'negated: flag cleared');

    my $proto = sub { 2 };
    is(flags_of($proto) & (ANON | CLONED), ANON, 'a sub closing over nothing is the anonymous prototype');
    is_deeply([modify($proto, 'const')], [], 'anonymous prototype: not handed back');
    ok(flags_of($proto) & ANONCONST, 'flag set');

    my $captured = 3;
    my $clone = sub { $captured };
    ok(flags_of($clone) & CLONED, 'a closure is a clone');
    is_deeply([modify($clone, 'const')], ['const'], 'clone: handed back');
};

subtest 'names handed back unchanged, as the very scalars passed' => sub {
    sub target;
    my @args = ('Method', 'constant', 'prototype', 'prototype(', 'lvalued', 'Bent(1, 2)', '');
    my @back = map { \$_ } attributes::_modify_attrs(\&target, @args);
    is(scalar @back, scalar @args, 'all handed back');
    is_deeply([map { $$_ } @back], \@args, 'in argument order, unchanged');
    ok(!grep({ $back[$_] != \$args[$_] } 0 .. $#args), 'each is the argument scalar itself');
    is(flags_of(\&target) & (METHOD | LVALUE), 0, 'no flag touched');
    is(prototype(\&target), undef, 'no prototype set');
};

subtest 'prototype attributes' => sub {
    sub proto;
    modify(\&proto, 'prototype()');
    is(prototype(\&proto), '', '"prototype()" sets an empty prototype');
    modify(\&proto, '-prototype($;@)');
    is(prototype(\&proto), '$;@', 'a leading "-" makes no difference');
    {
        no warnings qw(illegalproto prototype);
        modify(\&proto, "prototype(\x{263a})");
        is(prototype(\&proto), "\x{263a}", 'a UTF-8 prototype');
        modify(\&proto, 'prototype(\@)');
    }
    is(prototype(\&proto), '\@', 'replaced by a plain one');
    ok(!utf8::is_utf8(prototype(\&proto)), 'which no longer carries the UTF-8 flag');

    sub partly;
    like(eval { modify(\&partly, 'method', 'prototype(x', 'lvalue'); 1 } // $@,
         qr/^Unterminated attribute parameter in attribute list at /, 'missing ")" croaks');
    is(flags_of(\&partly) & (METHOD | LVALUE), METHOD, 'attributes before it were applied, after it not');
};

subtest 'prototype warnings follow the warnings at the call' => sub {
    my @warnings;
    local $SIG{__WARN__} = sub { push @warnings, @_ };
    sub odd;
    { no warnings; attributes::_modify_attrs(\&odd, 'prototype(x y)') }
    is_deeply(\@warnings, [], 'warnings off: silent');
    { use warnings; no warnings 'prototype'; attributes::_modify_attrs(\&odd, 'prototype(x y)') }
    is(scalar @warnings, 1, 'warnings on: one warning');
    like($warnings[0] // '', qr/^Illegal character in prototype for \S*odd : x y at /, 'the interpreter\'s text');
    @warnings = ();
    sub declared ($);
    attributes::_modify_attrs(\&declared, 'prototype($$)');
    like("@warnings", qr/^Prototype mismatch: sub \S*declared \(\$\) vs \(\$\$\)/, 'a mismatch is reported');
};

subtest 'variables' => sub {
    my ($s, @a, %h);
    for my $ref (\$s, \@a, \%h) {
        is_deeply([modify($ref, 'shared')], [], ref($ref) . ': shared taken');
        like(eval { modify($ref, '-shared'); 1 } // $@, qr/^A variable may not be unshared at /,
             ref($ref) . ': -shared croaks');
    }
    my @sub_attrs = ('lvalue', 'method', 'const', '-method', 'prototype($)', 'Shared');
    is_deeply([modify(\$s, 'shared', @sub_attrs)], \@sub_attrs, 'sub attributes on a variable are handed back');
};

subtest '_fetch_attrs' => sub {
    sub both : lvalue method { my $x }
    is_deeply([attributes::_fetch_attrs(\&both)], [qw(lvalue method)], 'lvalue then method');
    sub just_method : method { 1 }
    is_deeply([attributes::_fetch_attrs(\&just_method)], ['method'], 'method alone');
    is_deeply([attributes::_fetch_attrs([])], [], 'not a sub: empty');
    like(eval { &attributes::_fetch_attrs(); 1 } // $@, usage_re('$reference'), 'no argument');
    like(eval { &attributes::_fetch_attrs(\&both, 1); 1 } // $@, usage_re('$reference'), 'two arguments');
    like(eval { attributes::_fetch_attrs(42); 1 } // $@, usage_re('$reference'), 'not a reference');
};

subtest '_guess_stash' => sub {
    no warnings 'once';
    is(attributes::_guess_stash(bless [], 'Some::Class'), 'Some::Class', 'blessed: its class');
    is(attributes::_guess_stash(\&Other::Pkg::f), 'Other::Pkg', 'sub: its package');
    my $anon = do { package Anon::Home; sub { 1 } };
    is(attributes::_guess_stash($anon), 'Anon::Home', 'anonymous sub: where it was made');
    my sub lexical { 1 }
    is(attributes::_guess_stash(\&lexical), 'main', 'lexical sub: its package');
    is(attributes::_guess_stash(\*Glob::Home::thing), 'Glob::Home', 'glob: its package');
    {
        no strict 'refs';
        *{'Alias::There::x'} = \*Glob::Home::other;
    }
    is(attributes::_guess_stash(\*Alias::There::x), 'Glob::Home', 'aliased glob: the package of the real glob');
    is(attributes::_guess_stash(\my $plain), undef, 'plain scalar: undefined');
    my @got = map { attributes::_guess_stash($_) } bless({}, 'First'), \1, [];
    is_deeply(\@got, ['First', undef, undef], 'the same call site reused: no stale package');
    like(eval { attributes::_guess_stash(undef); 1 } // $@, usage_re('$reference'), 'undefined');
};

subtest 'reftype' => sub {
    is(attributes::reftype(bless [], 'Blessed'), 'ARRAY', 'blessing ignored');
    is(attributes::reftype(bless \my $s, 'Blessed'), 'SCALAR', 'scalar');
    is(attributes::reftype(\\1), 'REF', 'reference to a reference');
    is(attributes::reftype(\&modify), 'CODE', 'code');
    is(attributes::reftype(\*STDOUT), 'GLOB', 'glob');
    is(attributes::reftype(qr/x/), 'REGEXP', 'regex');
    {
        package HandsOutRefs;
        sub TIESCALAR { bless {}, shift }
        sub FETCH { {} }
    }
    tie my $magic, 'HandsOutRefs';
    is(attributes::reftype($magic), 'HASH', 'get-magic runs before the check');
    like(eval { attributes::reftype('HASH'); 1 } // $@, usage_re('$reference'), 'a string');
    like(eval { &attributes::reftype(); 1 } // $@, usage_re('$reference'), 'no argument');
};

our_copy_ok();
done_testing;
