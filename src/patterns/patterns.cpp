// The browse machine, the form loop and the help-window loop.
