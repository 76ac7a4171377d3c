# Test filter: rot13-decodes the rest of the file.
#   use Relay::Rot13;                    code reference, a line per call
#   use Relay::Rot13 size => N;          reads blocks of N bytes
#   use Relay::Rot13 object => 1;        an object whose filter method runs
#   use Relay::Rot13 slurp => 1;         reads everything, returns it at once
package Relay::Rot13;
use strict;
use warnings;
use Source::Relay::Call;

our $calls = 0;

sub step {
    my ($size) = @_;
    $calls++;
    my $status = filter_read($size);
    tr/A-Za-z/N-ZA-Mn-za-m/ if $status > 0;
    return $status;
}

sub filter { step($_[0]{size}) }

sub import {
    my ($class, %opt) = @_;
    my $size = $opt{size} // 0;
    if ($opt{object}) {
        filter_add(bless { size => $size }, $class);
    } elsif ($opt{slurp}) {
        my $done = 0;
        filter_add(sub {
            $calls++;
            return 0 if $done++;
            my $status;
            1 while ($status = filter_read($size)) > 0;
            return $status if $status < 0;
            tr/A-Za-z/N-ZA-Mn-za-m/;
            return 1;
        });
    } else {
        filter_add(sub { step($size) });
    }
}

sub unimport { Source::Relay::Call::unimport(@_) }

1;
