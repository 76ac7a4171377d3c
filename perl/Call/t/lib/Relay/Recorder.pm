# Test filter: passes text through unchanged and logs what each read from
# the filter below it gave: [text, status, $Relay::Fixed::calls].
#   use Relay::Recorder [size => N];
package Relay::Recorder;
use strict;
use warnings;
use Source::Relay::Call;

our @log;

sub import {
    my ($class, %opt) = @_;
    my $size = $opt{size} // 0;
    filter_add(sub {
        my $status = filter_read($size);
        push @log, [$_, $status, $Relay::Fixed::calls];
        return $status;
    });
}

1;
