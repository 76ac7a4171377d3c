# Helpers for the tests: Perl files written into a scratch folder and
# compiled with do, so that each goes through the filters it uses.
package RelayTest;
use strict;
use warnings;
use Exporter 'import';
use File::Temp qw(tempdir);

our @EXPORT = qw(rot13 source_file run_file);

my $dir = tempdir(CLEANUP => 1);
my $seq = 0;

sub rot13 { (my $t = shift) =~ tr/A-Za-z/N-ZA-Mn-za-m/; $t }

# Writes TEXT into a new file; returns its path.
sub source_file {
    my ($text) = @_;
    my $path = sprintf '%s/src%03d.pl', $dir, ++$seq;
    open my $fh, '>', $path or die "$path: $!";
    print {$fh} $text;
    close $fh or die "$path: $!";
    return $path;
}

# Compiles and runs TEXT as a file; returns the value of its last statement
# (dies with the compile or run error).
sub run_file {
    my ($text) = @_;
    my $path = source_file($text);
    local $@;
    my $result = do $path;
    die $@ if $@;
    return $result;
}

1;
