# The Perl half, and the language's attribute syntax running through it.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use OurAttributes;
use attributes qw(get reftype);

use constant { METHOD => 0x1, LVALUE => 0x2, ANONCONST => 0x20000 };

# A package with handlers that accept attributes starting with "Good".
{
    package Handled;
    our (%seen, $store);
    for my $type (qw(CODE SCALAR ARRAY HASH)) {
        no strict 'refs';
        *{"MODIFY_${type}_ATTRIBUTES"} = sub {
            my ($pkg, $ref, @attrs) = @_;
            push @{ $seen{$type} }, [$pkg, $ref, @attrs];
            return grep { !/^-?Good/ } @attrs;
        };
    }
    sub FETCH_CODE_ATTRIBUTES { ('Good') }
}

subtest 'runtime import on subs' => sub {
    sub runtime;
    no warnings 'prototype';
    attributes->import(__PACKAGE__, \&runtime, 'method', 'lvalue', 'prototype($;$)');
    is(flags_of(\&runtime) & (METHOD | LVALUE), METHOD | LVALUE, 'flags set');
    is(prototype(\&runtime), '$;$', 'prototype set');
    is_deeply([get(\&runtime)], [qw(lvalue method)], 'get reports them');
    attributes->import(__PACKAGE__, \&runtime, '-method');
    is_deeply([get(\&runtime)], ['lvalue'], 'negation clears');

    sub defined_named { 1 }
    like(eval { attributes->import(__PACKAGE__, \&defined_named, 'const'); 1 } // $@,
         qr/^Invalid CODE attribute: const at \S+ line \d+\.$/, 'const on a named sub: nobody takes it');
    ok(flags_of(\&defined_named) & ANONCONST, 'though the flag was set');
};

subtest 'handlers' => sub {
    %Handled::seen = ();
    my $code = do { package Handled; sub { 1 } };
    attributes->import('Handled', $code, 'method', 'Good(1)', '-Goodbye');
    is_deeply($Handled::seen{CODE}, [['Handled', $code, 'Good(1)', '-Goodbye']],
              'the handler gets the attributes handed back, as given');
    ok(flags_of($code) & METHOD, 'the built-in one applied');
    is_deeply([get($code)], ['method', 'Good'], 'get adds what FETCH_CODE_ATTRIBUTES reports');
    is_deeply([get(bless [], 'Handled')], [], 'FETCH_ARRAY_ATTRIBUTES absent: nothing');

    like(eval { attributes->import('Handled', \my @a, 'Good', 'Bad', 'Worse(x)'); 1 } // $@,
         qr/^Invalid ARRAY attributes: Bad : Worse\(x\) at /, 'what the handler refuses is an error');
    like(eval { attributes->import('Unhandled', \my %h, 'Anything'); 1 } // $@,
         qr/^Invalid HASH attribute: Anything at /, 'no handler at all');
    is_deeply([eval { attributes->import('Handled', \my $s, 'shared', 'Good'); 1 }], [1],
              'shared and a handled one on a scalar');
    is(scalar @{ $Handled::seen{SCALAR} }, 1, 'only the handled one reached the handler');
};

subtest 'the language' => sub {
    %Handled::seen = ();
    my $ok = eval q{
        package Handled;
        sub by_syntax : Good method { 1 }
        my $var : Good(2) = 5;
        our @list : Good;
        1;
    };
    ok($ok, 'declarations compile and run') or diag $@;
    is(scalar @{ $Handled::seen{CODE} }, 1, 'sub attribute reached the handler');
    is_deeply([@{ $Handled::seen{CODE}[0] }[0, 2]], ['Handled', 'Good'], '... with the package and name');
    ok(flags_of(\&Handled::by_syntax) & METHOD, 'method applied by the parser');
    is_deeply([get(\&Handled::by_syntax)], ['method', 'Good'], 'get on it');
    is($Handled::seen{SCALAR}[0][2], 'Good(2)', 'my variable: attribute with its parameter');
    is($Handled::seen{ARRAY}[0][2], 'Good', 'our variable');

    ok(!eval q{ sub not_handled : Bent { 1 } 1 }, 'an unknown sub attribute stops compilation');
    like($@, qr/^Invalid CODE attribute: Bent at \(eval \d+\) line 1\.$/m, 'with the message');
    ok(!eval q{ my $nope : Bent; 1 }, 'an unknown variable attribute too');
    like($@, qr/^Invalid SCALAR attribute: Bent at /, 'with the message');

    my $sub = eval q{ sub lv : lvalue { $Handled::store } \&lv };
    $sub->() = 'assigned';
    is($Handled::store, 'assigned', 'lvalue sub from the syntax assigns');
    is_deeply([get($sub)], ['lvalue'], 'and get says so');

    eval q{ sub two : prototype($$) { "@_" } 1 } or die $@;
    is(prototype('two'), '$$', 'prototype attribute');

    my @warnings;
    {
        local $SIG{__WARN__} = sub { push @warnings, @_ };
        eval q{ use warnings; sub bad_proto : prototype(x y) { 1 } 1 } or die $@;
    }
    like("@warnings", qr/Illegal character in prototype for main::bad_proto : x y/,
         'illegal prototype warned by the interpreter under use warnings');

    my $seed = 7;
    my $const = eval q{ no warnings; sub () : const { $seed } } or die $@;
    $seed = 8;
    is($const->(), 7, 'anonymous const sub keeps the value at creation');
};

subtest 'runtime prototype warnings: where and when' => sub {
    my @warnings;
    local $SIG{__WARN__} = sub { push @warnings, @_ };
    sub odd_at_runtime;
    { no warnings; attributes->import(__PACKAGE__, \&odd_at_runtime, 'prototype(a b)') }
    unlike("@warnings", qr/Illegal character/, 'caller without warnings: no illegal-prototype warning');
    @warnings = ();
    { use warnings; attributes->import(__PACKAGE__, \&odd_at_runtime, 'prototype(c d)') }; my $line = __LINE__;
    like("@warnings", qr/Illegal character in prototype for \S*odd_at_runtime : c d at \Q${\__FILE__}\E line $line\./,
         'caller with warnings: warned, at the caller\'s line');
};

subtest 'exports and misuse' => sub {
    is(reftype(bless {}, 'X'), 'HASH', 'reftype exported');
    like(eval { attributes->import('nonesuch'); 1 } // $@, qr/^"nonesuch" is not exported by the attributes module/,
         'unknown export');
    is_deeply([attributes->import], [], 'import without arguments does nothing');
    like(eval { get('string'); 1 } // $@, qr/^Usage: attributes::_fetch_attrs/, 'get of a non-reference');
    sub misplaced;
    my $line = __LINE__ + 1;
    like(eval { attributes->import(__PACKAGE__, \&misplaced, 'prototype($'); 1 } // $@,
         qr/^Unterminated attribute parameter in attribute list at \Q${\__FILE__}\E line $line\./,
         'native errors name the caller\'s line');
    like(eval { attributes->import(__PACKAGE__, \my @list, '-shared'); 1 } // $@,
         qr/^A variable may not be unshared at /, '-shared on a variable');
};

# Once a filehandle has been read, messages end with ", <FH> line N.": they
# are relocated all the same and keep that suffix, as the interpreter's own.
subtest 'messages after a filehandle was read' => sub {
    open my $fh, '<', \"one\ntwo\n" or die $!;
    my $got = <$fh>;
    $got = <$fh>;
    sub after_read;
    my @warnings;
    local $SIG{__WARN__} = sub { push @warnings, @_ };
    my $line = __LINE__ + 1;
    my $error = eval { attributes->import(__PACKAGE__, \&after_read, 'prototype(x'); 1 } // $@;
    is($error, "Unterminated attribute parameter in attribute list at ${\__FILE__} line $line, <\$fh> line 2.\n",
       'error: the caller\'s line, then the filehandle\'s');
    { use warnings; attributes->import(__PACKAGE__, \&after_read, 'prototype(c d)') }; $line = __LINE__;
    like($warnings[0], qr/^Illegal character in prototype for \S*after_read : c d at \Q${\__FILE__}\E line $line, <\$fh> line 2\.\n\z/,
         'warning: the caller\'s line, then the filehandle\'s');
};

our_copy_ok();
done_testing;
