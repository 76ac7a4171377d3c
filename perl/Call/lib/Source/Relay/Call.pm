package Source::Relay::Call;

use strict;
use warnings;

our $VERSION = '1.58';

require XSLoader;
XSLoader::load('Source::Relay::Call', $VERSION);

use Carp ();
use Scalar::Util ();

our @EXPORT_OK = qw(filter_add filter_read filter_del);
our @EXPORT    = @EXPORT_OK;

# Hands the requested names (all three by default) to the calling package.
sub import {
    my ($class, @names) = @_;
    my $caller = caller;
    @names = @EXPORT unless @names;
    my %known = map { $_ => 1 } @EXPORT_OK;
    no strict 'refs';
    for my $name (@names) {
        Carp::croak("\"$name\" is not exported by the $class module") unless $known{$name};
        *{"${caller}::$name"} = \&{"${class}::$name"};
    }
    return;
}

sub filter_add {
    my ($filter) = @_;
    Carp::croak('Usage: Source::Relay::Call::filter_add(FILTER)') unless @_ == 1;
    if (ref $filter eq 'CODE') {
        real_import($filter, scalar caller, 1);
    } elsif (Scalar::Util::blessed($filter) && $filter->can('filter')) {
        real_import($filter, ref $filter, 0);
    } else {
        Carp::croak('Source::Relay::Call::filter_add: FILTER must be a code reference '
                    . 'or an object with a filter method');
    }
    return;
}

1;

__END__

=head1 NAME

Source::Relay::Call - source filters written in Perl

=head1 SYNOPSIS

A filter module:

    package Shout;
    use Source::Relay::Call;

    sub import {
        filter_add(sub {
            my $status = filter_read();     # appends the next line to $_
            s/\bshout\b/print uc/g if $status > 0;
            return $status;
        });
    }

    sub unimport { Source::Relay::Call::unimport() }

    1;

A program that uses it:

    use Shout;
    shout "hello\n";        # compiled as: print uc "hello\n";
    no Shout;               # the rest of the file is not filtered

=head1 DESCRIPTION

While Perl compiles a file, it reads the source through a chain of filters.
This module lets a filter in that chain be written in Perl.  A filter module
installs its filter from its C<import> method, so the filter applies to the
rest of the file that says C<use> I<Module>, from the line after the C<use>
statement to the end of that file (or to a C<no> I<Module> line).

A filter is called whenever the compiler needs more source.  It runs with
C<$_> set to an empty string, obtains text with C<filter_read>, may change
C<$_> at will, and returns a status:

=over

=item *

a positive number: text was produced (a filter that returns a positive status with C<$_>
still empty is simply called again);

=item *

0: the end of the input: the filter is removed (text still in C<$_> is
dropped);

=item *

a negative number: an error: the filter is removed and the input ends
there (a filter stacked above this one is given the negative status).

=back

The text a filter leaves in C<$_> is handed to the compiler (or to the
filter installed after it) a line or a block at a time, as asked for; a
filter may therefore return a whole file at once.

=head1 FUNCTIONS

All three are exported by default; C<use Source::Relay::Call qw(filter_read)>
imports only the names listed.

=over

=item filter_add(FILTER)

Installs FILTER on the file being compiled.  FILTER is either a code
reference, which is called with no arguments, or an object whose C<filter>
method is called (with the object as its only argument).  The object or
code reference is copied; the filter keeps it until it is removed.  Called
while no file is being compiled (at run time), it dies.

Filters installed on one file are applied in the order of installation: the
first one installed sees the file's own text, and each later one sees the
output of the one before it.

=item filter_read([SIZE])

For use inside a running filter: appends the next line (SIZE 0 or absent)
or at most SIZE bytes (SIZE greater than 0) of the text below this filter
to C<$_>.  Returns a positive number when text was read, 0 at the end of
the input and a negative number on error.

=item filter_del()

For use inside a running filter: switches the filter off.  It stays in the
chain, but from then on the text below it passes through unchanged and the
filter is no longer called.

=item Source::Relay::Call::unimport()

Removes this module's filter from the file being compiled; a filter module
calls it from its own C<unimport>, so that C<no> I<Module> ends the
filtering.  When several filters of this module are stacked on a file, the
compiler removes the one installed first.

=back

=head1 LOW-LEVEL INTERFACE

C<Source::Relay::Call::real_import(OBJECT, MODULE, IS_CODE)> is what
C<filter_add> calls: OBJECT is the filter, MODULE the package name shown in
messages, and IS_CODE true when OBJECT is a code reference to be called
rather than an object whose C<filter> method is called.

=head1 DIAGNOSTICS

=over

=item Source::Relay::Call - %s::filter returned %d values, 1 was expected

A filter gave back other than exactly one value.

=item Source::Relay::Call::real_import: no source is being compiled, so no filter can be installed

A filter was installed at run time, outside any compilation.

=item Usage: Source::Relay::Call::filter_read(size=0)

=item Usage: Source::Relay::Call::real_import(object, perlmodule, coderef)

Wrong number of arguments.

=back

An exception thrown inside a filter is not caught: it ends the compilation
of the file (C<use>, C<require> or C<do> reports it), and C<$_> is restored.

=head1 THREADS

Each interpreter (each thread of C<threads>) keeps its own state, so files
may be filtered in several threads at once.

=cut
