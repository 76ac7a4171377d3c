# Test filter: replaces one word by another, a line at a time.
#   use Relay::Subst FROM => TO;
#   use Relay::Subst FROM => TO, stop_at => WORD;   switches itself off
#                                                   at the first WORD
package Relay::Subst;
use strict;
use warnings;
use Source::Relay::Call;

sub new { my ($class, %self) = @_; bless \%self, $class }

sub filter {
    my ($self) = @_;
    my $status = filter_read();
    return $status if $status <= 0;
    if (defined $self->{stop_at} && /\b\Q$self->{stop_at}\E\b/) {
        filter_del();
        return $status;
    }
    s/\b\Q$self->{from}\E\b/$self->{to}/g;
    return $status;
}

sub import {
    my ($class, $from, $to, %opt) = @_;
    filter_add($class->new(from => $from, to => $to, %opt));
}

sub unimport { Source::Relay::Call::unimport() }

1;
