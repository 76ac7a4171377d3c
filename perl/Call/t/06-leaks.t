# Repeated filtered loads leave no scalars behind, on the normal path and
# when a filter dies or reports an error.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
BEGIN {
    eval { require Test::LeakTrace; Test::LeakTrace->import; 1 }
        or plan(skip_all => 'Test::LeakTrace not installed');
}
use RelayTest;
require Relay::Rot13;
require Relay::Subst;
require Relay::Odd;

my $body = "my \$x = 'abc';\n\$x = uc \$x;\n\$x;\n";
my %files = (
    'line mode code filter'   => "use Relay::Rot13;\n" . rot13($body),
    'block mode code filter'  => "use Relay::Rot13 size => 5;\n" . rot13($body),
    'object filter'           => "use Relay::Rot13 object => 1;\n" . rot13($body),
    'one-shot filter'         => "use Relay::Rot13 slurp => 1;\n" . rot13($body),
    'stacked, filter_del'     => "use Relay::Subst a => 'b', stop_at => 'uc';\nuse Relay::Subst b => 'c';\n$body",
    'no ends the filtering'   => "use Relay::Rot13;\n" . rot13("no Relay::Rot13;\n") . $body,
    'dying filter'            => "use Relay::Odd 1, 'die';\n$body",
    'negative status'         => "use Relay::Odd 1, -2;\n$body",
);

for my $name (sort keys %files) {
    my $path = source_file($files{$name});
    do $path;    # first load: anything cached once is made here
    no_leaks_ok(sub { do $path for 1 .. 3 }, "no leaks: $name");
}

no_leaks_ok(sub { eval { Source::Relay::Call::real_import(sub { 1 }, 'main', 1) } },
            'no leaks: real_import outside a compilation');

done_testing;
