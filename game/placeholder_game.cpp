// placeholder so the library has a source until its first real file lands; delete when another file exists
