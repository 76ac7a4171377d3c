# Filters that misbehave, and wrong calls of the module's functions.
use strict;
use warnings;
no warnings 'once';
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use RelayTest;

my $program = "\$main::n = 1;\n\$main::n = 2;\n\$main::n = 3;\n'done';\n";

# A dying filter: the exception reaches the code that loads the file, and
# the filter's $_ is gone again.
{
    local $_ = 'outer value';
    my $path = source_file("use Relay::Odd 1, 'die';\n$program");
    ok(!eval { require $path; 1 }, 'a filter that dies fails the require');
    is($@, "filter gave up\nCompilation failed in require at $0 line " . (__LINE__ - 1) . ".\n",
       'with its exception');
    is($_, 'outer value', '$_ restored after the exception');
    is($Relay::Odd::seen_defsv, "\$main::n = 2;\n", 'the filter had its own $_');
}

# A filter returning an empty list (undef in scalar context) ends the input
# there; one returning a list gives its last value.
{
    local $main::n = 0;
    my $path = source_file("use Relay::Odd 1, 'empty';\n$program");
    no warnings 'uninitialized';
    do $path;
    is($main::n, 1, 'empty return ends the input: only the first line was compiled');
    is(run_file("use Relay::Odd 1, 'two';\n$program"), 'done', 'a list returns its last value');
    is($main::n, 3, 'the whole file was compiled');
}

# A negative status from the filter: the input ends, the file so far runs.
{
    local $main::n = 0;
    my $path = source_file("use Relay::Odd 2, -7;\n$program");
    do $path;
    is($main::n, 2, 'negative status ends the input after the lines before it');
}

# A filter that returns a positive status with nothing in $_ is called again.
{
    my $calls = 0;
    no strict 'refs';
    local *{'Again::import'} = sub {
        Source::Relay::Call::filter_add(sub {
            return 1 if $calls++ % 2 == 0;
            return Source::Relay::Call::filter_read();
        });
    };
    is(run_file("BEGIN { Again->import }\n\$main::n = 40;\n\$main::n + 2;\n"), 42,
       'empty text with a positive status asks the filter again');
    is($calls, 6, 'every other call produced text');
}

# What a filter leaves in $_ is taken as text even when it is not a string:
# a number as its digits, undef as nothing (never a stale buffer).
{
    no strict 'refs';
    local *{'Values::import'} = sub {
        Source::Relay::Call::filter_add(sub {
            my $status = Source::Relay::Call::filter_read();
            if (/^NUM$/) { $_ = 6 * 7 }
            elsif (/^DROP$/) { $_ = undef }
            elsif (/^REF$/) { $_ = [] }
            return $status;
        });
    };
    is(run_file("BEGIN { Values->import }\n\$main::n = \nNUM\nDROP\n;\n\$main::n;\n"), 42,
       'a number left in $_ is its digits, undef is no text');
    like(run_file("BEGIN { Values->import }\nq{\nREF\n};\n"), qr/^\nARRAY\(0x[0-9a-f]+\)\z/,
         'a reference is its printed form');
}

# Usage errors, byte for byte.
my $here = sub { " at $0 line $_[0].\n" };
ok(!eval { &Source::Relay::Call::filter_read(1, 2); 1 }, 'filter_read with two arguments');
is($@, 'Usage: Source::Relay::Call::filter_read(size=0)' . $here->(__LINE__ - 1), 'its message');
ok(!eval { &Source::Relay::Call::real_import(1, 2); 1 }, 'real_import with two arguments');
is($@, 'Usage: Source::Relay::Call::real_import(object, perlmodule, coderef)' . $here->(__LINE__ - 1),
   'its message');
ok(!eval { &Source::Relay::Call::filter_del(1); 1 }, 'filter_del with an argument');
is($@, 'Usage: Source::Relay::Call::filter_del()' . $here->(__LINE__ - 1), 'its message');

# Installing a filter with no compilation in progress dies cleanly, and
# leaves nothing behind.
ok(!eval { Source::Relay::Call::real_import(sub { 1 }, 'main', 1); 1 }, 'real_import at run time');
is($@, 'Source::Relay::Call::real_import: no source is being compiled, so no filter can be installed'
       . $here->(__LINE__ - 2), 'its message');
is(run_file("'still fine';\n"), 'still fine', 'later files are not filtered');

ok(!eval { Source::Relay::Call::filter_add('not a filter'); 1 }, 'filter_add refuses a plain value');
like($@, qr/^Source::Relay::Call::filter_add: FILTER must be a code reference or an object with a filter method/,
     'its message');
ok(!eval { Source::Relay::Call::filter_add(bless {}, 'No::Method'); 1 }, 'and an object without filter');

# Outside a running filter, filter_read with no compilation gives an error status.
ok(Source::Relay::Call::filter_read() < 0, 'filter_read at run time reports an error');

done_testing;
