# Test filter: swallows the rest of the file and returns TEXT once, then
# STATUS (default 0).
#   use Relay::Fixed TEXT [, STATUS];
package Relay::Fixed;
use strict;
use warnings;
use Source::Relay::Call qw(filter_add filter_read);

our $calls = 0;

sub import {
    my ($class, $text, $end) = @_;
    my $done = 0;
    filter_add(sub {
        $calls++;
        return $end // 0 if $done++;
        1 while filter_read() > 0;
        $_ = $text;
        return 1;
    });
}

1;
