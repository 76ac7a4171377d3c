# Test filter that misbehaves after LINES lines:
#   use Relay::Odd LINES, 'die' | 'empty' | 'two' | NEGATIVE_NUMBER;
package Relay::Odd;
use strict;
use warnings;
use Source::Relay::Call;

our $seen_defsv;

sub import {
    my ($class, $lines, $how) = @_;
    my $n = 0;
    filter_add(sub {
        my $status = filter_read();
        return $status if $status <= 0 || $n++ < $lines;
        $seen_defsv = $_;
        die "filter gave up\n" if $how eq 'die';
        return if $how eq 'empty';
        return (-1, 1) if $how eq 'two';
        return $how;
    });
}

1;
