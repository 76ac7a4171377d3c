# Filters inside evalbytes, where the interpreter keeps a filter of its own
# at the end of the chain: each filter works as it does in a file, and ends
# without touching the interpreter's.
use strict;
use warnings;
use feature 'evalbytes';
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use RelayTest;

sub run_bytes {
    my ($text) = @_;
    local $@;
    my $result = evalbytes $text;
    die $@ if $@;
    return $result;
}

my $body = "my \$x = 'hi';\n\$x . ' there';\n";
for my $args ('', ' size => 5', ' object => 1', ' slurp => 1') {
    my $text = "use Relay::Rot13$args;\n" . rot13($body);
    is(run_bytes($text), 'hi there', "Rot13$args in evalbytes");
    is(run_bytes($text), run_file($text), "Rot13$args: as in a file");
}

is(run_bytes("use Relay::Rot13;\n" . rot13("my \$x = 'hello';\nno Relay::Rot13;\n") . "\$x . ' hello';\n"),
   'hello hello', 'no MODULE in evalbytes ends the filtering');

is(run_bytes(<<'PERL'), 'x:y:STOP:a:x', 'filter_del from inside a filter in evalbytes');
use Relay::Subst a => 'x', stop_at => 'STOP';
my @r = ('a');
push @r, 'y';
push @r, 'STOP';
push @r, 'a';
join ':', @r, $r[0];
PERL

is(run_bytes("use Relay::Rot13;\n" . rot13("use Relay::Subst one => 'two';\n'one';\n")), 'two',
   'two filters stacked in evalbytes');

# The interpreter's own filter still decodes what follows: a string eval
# after the filtered ones compiles as usual.
is(evalbytes("'after' . ' all'"), 'after all', 'a plain evalbytes afterwards');
is(eval "1 + 1", 2, 'a plain eval afterwards');

done_testing;
