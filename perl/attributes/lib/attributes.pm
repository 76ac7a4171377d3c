package attributes;

use strict;
use warnings;

our $VERSION = '0.33';

require XSLoader;
XSLoader::load('attributes', $VERSION);

my %exportable = (get => \&get, reftype => \&reftype);

# Two ways in: attributes->import(PACKAGE, REF, ATTRIBUTES...) applies
# attributes (this is also how the language's attribute syntax arrives);
# `use attributes qw(get reftype)` exports those functions.
sub import {
    my $class = shift;
    return unless @_;
    if (@_ >= 2 && ref $_[1]) {
        my ($home, $ref, @attrs) = @_;
        _apply($home, $ref, @attrs);
        return;
    }
    my $caller = caller;
    for my $name (@_) {
        my $code = $exportable{$name}
            or _croak("\"$name\" is not exported by the attributes module");
        no strict 'refs';
        *{"${caller}::$name"} = $code;
    }
}

# The native half reports prototype problems (illegal characters, a
# mismatch with a declaration) by the warnings in force where it is called.
# It is therefore called from a small sub compiled under the warnings of the
# code that asked for the attributes: one per distinct set, kept.
my %modify_under;

sub _modify_as_caller {
    my $level = 0;
    $level++ while ((caller $level)[0] // '') eq __PACKAGE__;
    my $bits = (caller $level)[9];
    my $modify = $modify_under{$bits // ''} //= _compile_under($bits);
    return $modify->(@_);
}

sub _compile_under {
    my ($bits) = @_;
    my $modify = eval qq{#line 1 "${\__FILE__}"\nBEGIN { \${^WARNING_BITS} = \$bits } sub { _modify_attrs(\@_) }};
    return $modify // die $@;
}

sub _apply {
    my ($home, $ref, @attrs) = @_;
    my @left;
    eval {
        local $SIG{__WARN__} = _at_caller($SIG{__WARN__});
        @left = _modify_as_caller($ref, @attrs);
        1;
    } or die _relocated($@);
    return unless @left;
    my $type = reftype($ref);
    my $handler = defined $home && !ref $home && $home->can("MODIFY_${type}_ATTRIBUTES");
    my @unhandled = $handler ? $handler->($home, $ref, @left) : @left;
    return unless @unhandled;
    _croak(sprintf 'Invalid %s attribute%s: %s', $type, @unhandled > 1 ? 's' : '',
           join ' : ', @unhandled);
}

# Warnings and errors of the native half name the line that asked for the
# attributes, not this file; warnings still reach the handler in place.
# After a read from a filehandle the interpreter ends its messages with
# ", <FH> line N."; Carp's short form leaves that out, so it is put back.
sub _relocated {
    my ($msg) = @_;
    return $msg if ref $msg
        || $msg !~ /\A(.*) at \Q${\__FILE__}\E line \d+((?:, <.+?> (?:line|chunk) \d+)?)\.\n\z/s;
    my $suffix = $2;
    require Carp;
    my $relocated = Carp::shortmess($1);
    $relocated =~ s/(?=\.\n\z)/$suffix/;
    return $relocated;
}

sub _at_caller {
    my ($outer) = @_;
    return sub {
        my $msg = _relocated($_[0]);
        ref $outer eq 'CODE' ? $outer->($msg) : warn $msg;
    };
}

sub get ($) {
    my ($ref) = @_;
    my @attrs = _fetch_attrs($ref);
    my $stash = _guess_stash($ref) // caller;
    my $type = reftype($ref);
    if (my $fetch = $stash->can("FETCH_${type}_ATTRIBUTES")) {
        push @attrs, $fetch->($stash, $ref);
    }
    return @attrs;
}

sub _croak {
    require Carp;
    Carp::croak(@_);
}

1;

__END__

=head1 NAME

attributes - apply and report the attributes of subroutines and variables

=head1 SYNOPSIS

    sub total : lvalue method;          # applied by the language itself
    my $count : shared = 0;             # under threads::shared

    use attributes ();
    attributes->import(__PACKAGE__, \&total, 'prototype($$)');
    attributes->import(__PACKAGE__, \my @list, 'Tracked');   # user handler

    use attributes qw(get reftype);
    my @attrs = get(\&total);           # ('lvalue', 'method')
    my $type  = reftype($object);       # 'HASH' even when blessed

=head1 DESCRIPTION

The language's attribute syntax (C<sub NAME : ATTRS>, C<my $x : ATTRS>)
arrives here as C<< attributes->import(PACKAGE, REFERENCE, ATTRIBUTES...) >>;
the same call can be made at run time.

The built-in attributes are applied directly:

=over 4

=item Subroutines

C<lvalue>, C<method>, C<const> and C<prototype(TEXT)>.  A leading C<->
clears C<lvalue>, C<method> and C<const>; it makes no difference to a
prototype.  C<prototype(TEXT)> checks TEXT (an C<illegalproto> warning) and
replaces the prototype (a C<prototype> warning when it differs from a
declaration).  Both warnings follow the warnings in force in the code that
asked for the attributes, and like this module's errors they name its line.

=item Variables

C<shared> hands the variable to the interpreter's sharing hook (a real
shared variable once C<threads::shared> is loaded).  C<-shared> dies:
"A variable may not be unshared".

=back

Every other attribute, and a built-in one that cannot take effect (C<const>
on a named subroutine, C<lvalue> on one already compiled), is passed to the
handler C<< PACKAGE->MODIFY_TYPE_ATTRIBUTES(REFERENCE, ATTRIBUTES...) >>,
TYPE being C<CODE>, C<SCALAR>, C<ARRAY>, C<HASH> and so on.  The handler
returns the attributes it did not accept.  Attributes that no handler
accepts end the call with C<Invalid TYPE attribute: NAME> (C<attributes>
and the names joined by C<" : "> when there are several).

=head1 FUNCTIONS

=over 4

=item get(REFERENCE)

The built-in attributes C<lvalue> and C<method> of a subroutine, followed
by whatever C<FETCH_TYPE_ATTRIBUTES(REFERENCE)> of the referent's package
returns (the package it is blessed into, or the subroutine's own package;
the caller's package when neither is known).  C<const> and prototypes are
not reported; C<prototype()> gives the latter.

=item reftype(REFERENCE)

The basic type of the referent (C<SCALAR>, C<ARRAY>, C<HASH>, C<CODE>,
C<GLOB>, C<REF>, ...), ignoring any blessing.

=back

Both can be exported: C<use attributes qw(get reftype)>.

=head1 DIAGNOSTICS

=over 4

=item Invalid %s attribute: %s

No handler accepted the attribute.

=item Unterminated attribute parameter in attribute list

A C<prototype(> attribute without its closing parenthesis.

=item A variable may not be unshared

C<-shared> was given for a variable.

=back

=cut
